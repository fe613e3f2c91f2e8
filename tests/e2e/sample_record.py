#!/usr/bin/env python3
"""Sample mode's recording: a take of a metronome through the audio input, saved by name.

Starts the program in sample mode (Ctrl+5) and joins a jack_metro metronome to the program's
JACK capture ports. Ctrl+N makes a new sample, which opens the record screen; Ctrl+R arms,
Space starts the take and, a few seconds later, stops it. Ctrl+S asks for a name (a new sample
is saved in the user store); the typed name is saved with F1. The file
~/Documents/Tandor/samples/<name>.wav then holds the metronome's clicks, one every period,
each within 512 frames of where the period puts it.

Run by CTest (labels gui, e2e); on its own:
    tests/e2e/sample_record.py --program build/stage/bin/TandorVirazov \
        --resources desktop/resources --work /tmp/e2e-record
"""

import glob
import os
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from e2e_program import RATE, TOOLS, ProgramRun, main  # noqa: E402
from e2e_support import Failure, log, run, wait_until  # noqa: E402
from e2e_wav import levels, match_onsets, onsets, periods, read_wav  # noqa: E402

TOTAL_TIME = 200
NAME = "E2ETake"
BPM = 120
PERIOD = RATE * 60 // BPM        # frames between two clicks
TOLERANCE = 512
TAKE_SECONDS = 4.0
SOFT_KEYS = [(62, 210), (187, 210), (312, 210), (437, 210)]  # F1 to F4 on the LCD
USER_STORE_KEY = 0


class Run(ProgramRun):
    def soft_key(self, index):
        self.click_lcd(*SOFT_KEYS[index])
        time.sleep(0.4)

    def capture_ports(self):
        return sorted(p for p in self.jack_ports() if not p.startswith("system:") and ":in" in p)

    def start_metronome(self):
        self.processes.start("jack_metro", ["jack_metro", "-n", "metro", "-b", str(BPM), "-f", "1000",
                                            "-D", "20", "-a", "0.8"], self.env)
        ports = wait_until(lambda: [p for p in self.jack_ports() if p.startswith("metro:")] or None, 20,
                           "the metronome's port", 0.2)
        inputs = wait_until(lambda: self.capture_ports() or None, 20, "the program's capture ports", 0.2)
        for port in inputs:
            code, out = run(["jack_connect", ports[0], port], self.env, 5)
            if code != 0:
                raise Failure("jack_connect %s %s failed: %s" % (ports[0], port, out))
        log("metronome %s joined to %s" % (ports[0], " ".join(inputs)))

    def saved(self):
        return glob.glob(os.path.join(self.user_store, "samples", "**", NAME + ".wav"), recursive=True)


def take(test):
    """Arms (Ctrl+R), starts a take (Space) and stops it (Space); returns whether the JACK
    server lost no cycle meanwhile."""
    test.key("ctrl+r")
    time.sleep(0.5)
    lost = test.xruns()
    test.key("space")
    time.sleep(TAKE_SECONDS)
    test.save_lcd("record-take.png")
    test.key("space")
    time.sleep(1.0)
    return test.xruns() == lost


def scenario(test):
    test.prepare_home(last_mode="Pattern")
    test.start_all()
    test.start_metronome()
    test.key("ctrl+5")
    test.wait_for_mode("sample")
    time.sleep(1.0)
    before = test.lcd()
    test.key("ctrl+n")  # a new sample: the record screen
    test.wait_for_lcd_change(before, what="the record screen")
    time.sleep(0.5)
    # A take during which JACK itself dropped cycles says nothing about the program's timing:
    # such a take is recorded again (a new take replaces the last).
    clean = False
    for attempt in range(4):
        clean = take(test)
        if clean:
            break
        log("JACK lost cycles during take %d; recording again" % (attempt + 1))
    before = test.lcd()
    test.key("ctrl+s")
    test.wait_for_lcd_change(before, what="the name screen")
    test.focus()
    test.key("Home")
    test.key(*(["Delete"] * 40), pause=0.02)
    test.type_text(NAME)
    time.sleep(0.3)
    test.soft_key(USER_STORE_KEY)
    files = wait_until(lambda: test.saved() or None, 10, "the take in the user store", 0.2)
    time.sleep(0.5)
    rate, channels = read_wav(files[0])
    log("take: %s, %d frames at %d Hz" % (files[0], len(channels[0]), rate))
    found = onsets(levels(channels), floor=0.2, merge=PERIOD // 2)
    log("clicks at %s, periods %s" % (found[:16], periods(found)[:12]))
    if len(found) < int(TAKE_SECONDS * BPM / 60) - 2:
        raise Failure("the take holds %d clicks, not the metronome's %d or so"
                      % (len(found), int(TAKE_SECONDS * BPM / 60)))
    if not clean:
        log("WARNING: JACK lost cycles during every take (a loaded machine): the clicks' timing is not judged")
    else:
        test.failures.extend("clicks: " + problem for problem in
                             match_onsets(found, [found[0] + i * PERIOD for i in range(len(found))], TOLERANCE))
    test.quit()


def after_failure(test):
    if test.origin is not None and test.program is not None and test.program.poll() is None:
        log("LCD at the failure: %s" % test.save_lcd("record-failure.png"))


if __name__ == "__main__":
    sys.exit(main(__doc__, scenario, TOTAL_TIME, tools=TOOLS + ["jack_metro", "jack_connect"], run_class=Run,
                  after=after_failure))
