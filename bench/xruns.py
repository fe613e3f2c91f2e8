#!/usr/bin/env python3
"""Cycles a JACK server loses at a small buffer (128 frames) with the program beside a trivial
client, against the trivial client alone, in the same run: three rounds, each of 15 s with
only `jack_capture` recording, then 15 s with `jack_metro` clicking beside it (what one more
trivial client that plays costs on this machine: each client is one more thread the server
wakes in every cycle), then 15 s with the program open and stopped, then 15 s with it playing
a dense 16-track pattern (its LCD repainting as the pattern runs). Prints the count of each
window and of each round, and the machine's load. Goal: with the program, stopped or playing,
no more than with the trivial client alone.

Counts are jackd's "XRun" lines; jackd also names the clients that were late, which are
counted per client. Under a real-time server (the default where the machine allows it) the
page faults the program's audio thread took in each window are printed too. The real program
runs on a virtual display with a JACK dummy server of its own (the end-to-end harness,
tests/e2e/e2e_program.py). Not a test: nothing is asserted.

    bench/xruns.py [--program build/stage/bin/TandorVirazov] [--seconds 15] [--rounds 3] [--realtime 0|1]
"""

import os
import re
import signal
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from bench_program import (BenchRun, default_arguments, jack_xruns, load, log, option,  # noqa: E402
                           realtime_thread_faults)
import e2e_program  # noqa: E402
from e2e_support import run as run_tool, wait_until  # noqa: E402

PERIOD = 128
SECONDS = 15
ROUNDS = 3
SETTLE = 3           # seconds after the mode is shown before counting


class XrunRun(BenchRun):
    period = PERIOD

    def late_clients(self):
        """jackd's lines naming a client that did not finish its cycle, counted per client."""
        counts = {}
        try:
            with open(os.path.join(self.work, "jackd.err"), errors="replace") as f:
                text = f.read()
        except OSError:
            return counts
        for name in re.findall(r"client = (\S+) was not (?:finished|run)", text):
            counts[name] = counts.get(name, 0) + 1
        return counts

    def lost_cycles(self, seconds):
        """Xruns during `seconds`, and the late clients' counts in that time."""
        xruns, late = jack_xruns(self.work), self.late_clients()
        time.sleep(seconds)
        after = self.late_clients()
        return jack_xruns(self.work) - xruns, {k: v - late.get(k, 0) for k, v in after.items() if v > late.get(k, 0)}

    def program_cycles(self, seconds):
        """lost_cycles while the program runs, and the page faults its audio thread took."""
        faults = realtime_thread_faults(self.program.pid)
        lost, late = self.lost_cycles(seconds)
        after = realtime_thread_faults(self.program.pid)
        return lost, late, (after - faults if faults is not None and after is not None else None)

    def start_reference(self):
        """The trivial client: jack_capture recording the server's capture ports."""
        path = os.path.join(self.work, "reference.wav")
        if os.path.exists(path):
            os.remove(path)
        argv = ["jack_capture", "--no-stdin", "--disable-console", "--channels", "2",
                "--port", "system:capture_1", "--port", "system:capture_2", path]
        return self.processes.start("reference", argv, self.env)

    def start_metro(self):
        """A second trivial client, playing a click into the server's output."""
        metro = self.processes.start("metro", ["jack_metro", "--name", "metro", "--bpm", "120"], self.env)
        wait_until(lambda: any(p.startswith("metro:") for p in self.jack_ports()), 10, "jack_metro", 0.2)
        for port in [p for p in self.jack_ports() if p.startswith("metro:")]:
            run_tool(["jack_connect", port, "system:playback_1"], self.env)
        return metro


def describe(late):
    return ", ".join("%s %d" % item for item in sorted(late.items())) or "none named"


def faulted(faults):
    return "" if faults is None else "; audio thread's page faults: %d" % faults


def scenario(run, seconds, rounds):
    run.prepare_home()
    run.start_jack()
    reference = run.start_reference()
    time.sleep(2)
    totals = {"alone": 0, "metro": 0, "stopped": 0, "playing": 0}
    for number in range(1, rounds + 1):
        log("round %d (load %s)" % (number, load()))
        alone, late = run.lost_cycles(seconds)
        log("  jack_capture alone:             %4d xruns (late: %s)" % (alone, describe(late)))
        metro = run.start_metro()
        time.sleep(SETTLE)
        clicking, late = run.lost_cycles(seconds)
        run.processes.stop(metro)
        log("  with jack_metro beside it:      %4d xruns (late: %s)" % (clicking, describe(late)))
        run.start_program()
        run.wait_for_window()
        run.wait_for_mode("pattern", 60)
        time.sleep(SETTLE)
        stopped, late, faults = run.program_cycles(seconds)
        log("  with the program, stopped:      %4d xruns (late: %s)%s" % (stopped, describe(late), faulted(faults)))
        run.toggle_play()
        time.sleep(1)
        playing, late, faults = run.program_cycles(seconds)
        log("  with the program, playing:      %4d xruns (late: %s)%s" % (playing, describe(late), faulted(faults)))
        run.toggle_play()
        run.quit(timeout=20)
        time.sleep(2)
        totals["alone"] += alone
        totals["metro"] += clicking
        totals["stopped"] += stopped
        totals["playing"] += playing
    run.processes.stop(reference, signal.SIGINT, grace=10)
    log("RESULT over %d rounds of %.0f s at %d frames: jack_capture alone %d, program stopped %d, "
        "program playing %d (goal: stopped and playing no more than alone)"
        % (rounds, seconds, PERIOD, totals["alone"], totals["stopped"], totals["playing"]))
    log("REFERENCE: jack_capture with jack_metro beside it %d" % totals["metro"])
    log("load after: %s" % load())


def main():
    seconds = option("seconds", float(SECONDS))
    rounds = option("rounds", ROUNDS)
    default_arguments("tandor-xruns")
    return e2e_program.main(__doc__, lambda run: scenario(run, seconds, rounds),
                            total_time=rounds * (4 * seconds + 130) + 60, run_class=XrunRun)


if __name__ == "__main__":
    sys.exit(main())
