#!/usr/bin/env python3
"""The program's own CPU cost with its window open: 20 s stopped, then 20 s playing a dense
16-track pattern (a note on every sixteenth on every track), each read from /proc as the
share of one core the whole process used. Goals: at most 2 % stopped, 5 % playing. Prints
the busiest threads of each state with their wake-ups a second, and the machine's load
(on a shared machine compare runs made at a similar load).

The real program runs on a virtual display with a JACK dummy server of its own (the
end-to-end harness, tests/e2e/e2e_program.py). Not a test: nothing is asserted.

    bench/idle_cost.py [--program build/stage/bin/TandorVirazov] [--seconds 20]
"""

import os
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from bench_program import (BenchRun, default_arguments, load, log, measure_cpu, option,  # noqa: E402
                           report_threads)
import e2e_program  # noqa: E402
from e2e_support import Failure  # noqa: E402

SECONDS = 20
SETTLE = 5           # seconds after the mode is shown before measuring
SILENCE = 1.0e-3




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

    log("stopped, %.0f s (load %s)" % (seconds, load()))
    stopped, busiest = measure_cpu(pid, seconds)
    report_threads(busiest)

    run.toggle_play()
    time.sleep(1.0)
    check_playing(run, ports)
    log("playing 16 dense tracks, %.0f s (load %s)" % (seconds, load()))
    playing, busiest = measure_cpu(pid, seconds)
    report_threads(busiest)
    run.toggle_play()

    log("RESULT stopped: %.2f %% of one core (goal 2 %%)" % (100 * stopped))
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
