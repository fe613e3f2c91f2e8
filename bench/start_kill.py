#!/usr/bin/env python3
"""Starts the program and kills it (SIGKILL: no chance to clean up) a few hundred times in a
row against one JACK dummy server, each start at once after the kill before it, as a musician
starts the program again after ending it by force. The server is still dropping the killed
client while the new one comes up.

Counts the starts that crashed (the program ended on its own before it was killed), the
starts without the panel's window (none within the time-out: an alert held it, or the program
hung), the "Initialization Errors" alerts among them, the starts whose audio never reached
JACK, and the starts on which the audio devices did not open at the first try and the
program tried again (its own line on standard error: JACK refused its client). Goal: no
crash and no start without a window.

Most rounds kill the program a random moment (0 to --spread seconds) after its window shows;
every fifth kills it while it is still starting (0.2 to 1.5 s after the start). The real
program runs on a virtual display with a JACK dummy server of its own (the end-to-end
harness, tests/e2e/e2e_program.py); the logs of a round that went wrong stay in the work
folder.

    bench/start_kill.py [--program build/stage/bin/TandorVirazov] [--rounds 300] [--spread 1.5]
"""

import os
import random
import signal
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from bench_program import BenchRun, default_arguments, load, log, option  # noqa: E402
import e2e_program  # noqa: E402
from e2e_program import WINDOW_TITLE  # noqa: E402
from e2e_support import Failure, run as run_tool, tail  # noqa: E402

ROUNDS = 300
SPREAD = 1.5         # seconds: the latest kill after the window shows
WINDOW_TIMEOUT = 30  # seconds a start may take to show its window
PORTS_TIMEOUT = 5    # seconds after the window for the program's JACK ports
EARLY_EVERY = 5      # every so many rounds the kill comes while the program starts
ALERT_TITLE = "Initialization Errors"
RETRY_LINE = "trying once more"  # the driver's line when the devices did not open at once


class StartKillRun(BenchRun):
    def visible(self, title):
        code, out = run_tool(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title], self.env, 5)
        return code == 0 and bool(out.split())

    def start_round(self, number):
        self.log_name = "round-%d" % number
        return self.processes.start(self.log_name, [os.path.abspath(self.args.program)], self.env)

    def wait_for_start(self, process, timeout):
        """Until the window shows, the alert shows or the program ends: "window", "alert",
        "ended" or "timed out"."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if process.poll() is not None:
                return "ended"
            if self.visible(WINDOW_TITLE):
                return "window"
            if self.visible(ALERT_TITLE):
                return "alert"
            time.sleep(0.05)
        return "timed out"

    def has_ports(self, process, timeout):
        end = time.monotonic() + timeout
        while time.monotonic() < end and process.poll() is None:
            if len(self.program_ports()) >= 2:
                return True
            time.sleep(0.1)
        return False

    def kill(self, process):
        """SIGKILL to the program's group; its exit code when it had ended before."""
        ended = process.poll()
        if ended is None:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        process.wait(timeout=10)
        return ended

    def logs(self, name):
        return [os.path.join(self.work, name + suffix) for suffix in (".out", ".err")]

    def retried(self, name):
        try:
            with open(self.logs(name)[1], errors="replace") as f:
                return RETRY_LINE in f.read()
        except OSError:
            return False

    def forget(self, name):
        for path in self.logs(name):
            try:
                os.remove(path)
            except OSError:
                pass


def scenario(run, rounds, spread):
    run.prepare_home()
    run.start_jack()
    server = run.processes.started[-1][1]
    randomness = random.Random(55)
    counts = {"crashed": 0, "no window": 0, "alert": 0, "no audio": 0, "retried": 0, "early kills": 0}
    crashes = []
    began = time.monotonic()
    for number in range(1, rounds + 1):
        if server.poll() is not None:
            raise Failure("the JACK server ended (exit code %s) in round %d:\n%s"
                          % (server.returncode, number, tail(os.path.join(run.work, "jackd.err"))))
        process = run.start_round(number)
        name = run.log_name
        kept = False
        if number % EARLY_EVERY == 0:
            counts["early kills"] += 1
            time.sleep(randomness.uniform(0.2, 1.5))
            state = "killed early"
        else:
            state = run.wait_for_start(process, WINDOW_TIMEOUT)
            if state == "window":
                if not run.has_ports(process, PORTS_TIMEOUT):
                    counts["no audio"] += 1
                    kept = True
                    log("round %d: the window showed without the program's JACK ports" % number)
                time.sleep(randomness.uniform(0.0, spread))
            elif state != "ended":
                counts["no window"] += 1
                kept = True
                if state == "alert":
                    counts["alert"] += 1
                log("round %d: no window (%s)" % (number, state))
        ended = run.kill(process)
        if ended is not None:
            counts["crashed"] += 1
            crashes.append((number, ended))
            kept = True
            log("round %d: the program ended by itself (exit code %s); its error output:\n%s"
                % (number, ended, tail(run.logs(name)[1])))
        if run.retried(name):
            counts["retried"] += 1
            kept = True
            log("round %d: the audio devices opened at the second try" % number)
        if not kept:
            run.forget(name)
        if number % 25 == 0:
            log("%d rounds in %.0f s: %s (load %s)" % (number, time.monotonic() - began,
                                                     ", ".join("%s %d" % item for item in counts.items()),
                                                     load()))
    log("RESULT %d starts, each right after a kill: %d crashed, %d without a window (%d held by the"
        " \"%s\" alert), %d without audio on JACK, %d opened the audio devices at the second try"
        " (%d of the kills came while the program was starting)"
        % (rounds, counts["crashed"], counts["no window"], counts["alert"], ALERT_TITLE, counts["no audio"],
           counts["retried"], counts["early kills"]))
    if crashes:
        run.failures.append("crashes (round, exit code): %s" % crashes)
    if counts["no window"]:
        run.failures.append("%d starts without a window" % counts["no window"])


def main():
    rounds = option("rounds", ROUNDS)
    spread = option("spread", SPREAD)
    default_arguments("tandor-start-kill")
    return e2e_program.main(__doc__, lambda run: scenario(run, rounds, spread),
                            total_time=rounds * (WINDOW_TIMEOUT + PORTS_TIMEOUT + spread + 5) + 120,
                            run_class=StartKillRun)


if __name__ == "__main__":
    sys.exit(main())
