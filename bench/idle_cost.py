#!/usr/bin/env python3
"""The program's own CPU cost with its window open: 20 s stopped, then 20 s playing a dense
16-track pattern (a note on every sixteenth on every track), each read from /proc as the
share of one core the whole process used. Goals: at most 2 % stopped, 5 % playing. Prints
the busiest threads of each state with their wake-ups a second, the machine's load, and as
a reference measured in the same 20 s a bare loop waking every millisecond (the period the
port timer keeps): on a loaded or virtual machine a wake-up alone costs much more.

The real program runs on a virtual display with a JACK dummy server of its own (the
end-to-end harness, tests/e2e/e2e_program.py). Not a test: nothing is asserted.

    bench/idle_cost.py [--program build/stage/bin/TandorVirazov] [--seconds 20] [--realtime 0|1]
"""

import os
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from bench_program import (BenchRun, cpu_seconds, default_arguments, load, log, measure_cpu,  # noqa: E402
                           option, report_threads)
import e2e_program  # noqa: E402
from e2e_support import Failure  # noqa: E402

SECONDS = 20
SETTLE = 5           # seconds after the mode is shown before measuring
SILENCE = 1.0e-3
# The reference measured beside the program: a process doing nothing but wake every
# millisecond, the period the program's port timer keeps.
TICKER = "import select\nwhile True:\n    select.select([], [], [], 0.001)\n"




def check_playing(run, ports):
    """Records a second of the output: the pattern must be heard."""
    run.start_capture(ports, "playing.wav")
    try:
        time.sleep(1.5)
        frames = run.wav.frames()
        if run.wav.peak(0, frames) <= SILENCE:
            raise Failure("nothing heard after Space: the pattern does not play")
    finally:
        run.stop_capture()


def scenario(run, seconds):
    run.prepare_home()
    ports = run.start_all()
    run.wait_for_mode("pattern", 60)
    time.sleep(SETTLE)
    pid = run.program.pid

    ticker = run.processes.start("ticker", [sys.executable, "-c", TICKER], run.env)
    log("stopped, %.0f s (load %s)" % (seconds, load()))
    began = cpu_seconds(ticker.pid)
    stopped, busiest = measure_cpu(pid, seconds)
    reference = (cpu_seconds(ticker.pid) - began) / seconds
    run.processes.stop(ticker)
    report_threads(busiest)

    run.toggle_play()
    time.sleep(1.0)
    check_playing(run, ports)
    log("playing 16 dense tracks, %.0f s (load %s)" % (seconds, load()))
    playing, busiest = measure_cpu(pid, seconds)
    report_threads(busiest)
    run.toggle_play()

    log("RESULT stopped: %.2f %% of one core (goal 2 %%); a bare 1 ms wake-up loop beside it: %.2f %%"
        % (100 * stopped, 100 * reference))
    log("RESULT playing: %.2f %% of one core (goal 5 %%)" % (100 * playing))
    log("load after: %s" % load())
    run.quit(timeout=20)


def main():
    seconds = option("seconds", float(SECONDS))
    default_arguments("tandor-idle-cost")
    return e2e_program.main(__doc__, lambda run: scenario(run, seconds), total_time=2 * seconds + 180,
                            run_class=BenchRun)


if __name__ == "__main__":
    sys.exit(main())
