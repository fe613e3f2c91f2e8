#!/usr/bin/env python3
"""Mixx mode from the panel: track 1's level lowered while a pattern plays, and heard.

Starts the program in pattern mode on a one-bar pattern (the fixture OneBar.tnpt, put where
pattern mode looks first: patterns/NewPattern.tnpt on the user store), records its JACK output
and starts playback with the space bar. Once the pattern's notes have sounded for two
bars, a click on the panel's Mixx key opens Mixx mode, whose screen (the grey-blue panel of
six level columns) the LCD then shows. A click on the LCD's first soft key selects "Level";
the data-down key lowers track 1's level from 100 to 40. The notes recorded from then on must
peak at least 3 dB below the first ones. Exit closes Mixx mode and the space bar stops; the
changed pattern is left unsaved (quitting would ask about it), and the run ends there.

Run by CTest (labels gui, e2e); on its own:
    tests/e2e/mixx_mode.py --program build/stage/bin/TandorVirazov \
        --resources desktop/resources --work /tmp/e2e-mixx
"""

import os
import shutil
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from e2e_audio import dbfs  # noqa: E402
from e2e_pads import SILENCE, PadRun  # noqa: E402
from e2e_program import RATE, main  # noqa: E402
from e2e_support import Failure, log, wait_until  # noqa: E402

TOTAL_TIME = 240
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "OneBar.tnpt")
MIXX_KEY = (901, 401, 62, 42)     # the panel's Mixx key: x, y, width, height in the view
EXIT_KEY = (391, 329, 74, 34)
SOFT_KEY_X = [79, 193, 307, 421]  # the centres of F1 to F4 on the LCD
SOFT_KEY_Y = 228
STEEL_BLUE = (77, 101, 134)       # the Mixx screen's panel behind its six columns
GAUGE_PANEL = (330, 70, 160, 12)  # a strip of that panel right of the columns, in LCD pixels
LEVEL_STEPS = 60                  # data-down presses: level 100 -> 40
BAR = 2.0                         # seconds of one bar at the fixture's 120 BPM
QUIETER_DB = 3.0


def centre(area):
    return area[0] + area[2] // 2, area[1] + area[3] // 2


class Run(PadRun):
    """The playing pattern as heard, and Mixx mode on the LCD."""

    def click_key(self, area):
        self.click_view(*centre(area))
        time.sleep(0.3)

    def loudest(self, start, seconds, what):
        """The peak of the recording over `seconds` from frame `start` (waiting for them)."""
        end = start + int(seconds * RATE)
        wait_until(lambda: self.wav.frames() >= end, seconds + 10, "%s to be recorded" % what, 0.05)
        peak = self.wav.peak(start, end)
        log("%s: peak %.1f dBFS over %.1f s" % (what, dbfs(peak), seconds))
        return peak

    def gauge_panel_shown(self):
        x, y, width, height = GAUGE_PANEL
        area = self.screen(320 + x, 32 + y, width, height)
        near = sum(1 for p in area.pixels if max(abs(p[i] - STEEL_BLUE[i]) for i in range(3)) <= 40)
        return near / max(1, len(area.pixels))


def scenario(test):
    if not os.path.exists(FIXTURE):
        raise Failure("the one-bar pattern %s is missing" % FIXTURE)
    test.prepare_home(last_mode="Pattern")
    patterns = os.path.join(test.user_store, "patterns")
    os.makedirs(patterns, exist_ok=True)
    shutil.copyfile(FIXTURE, os.path.join(patterns, "NewPattern.tnpt"))
    test.start_all(record=True)
    test.wait_for_mode("pattern", timeout=60)
    time.sleep(1.0)

    test.key("space")
    onset = test.wait_for_onset(0, 10.0)
    if onset is None:
        raise Failure("the pattern made no sound after Play")
    log("first note at %.3f s of the recording" % (onset / RATE))
    first = test.loudest(onset, 2 * BAR, "the first two bars")

    before = test.lcd()
    test.click_key(MIXX_KEY)
    test.wait_for_lcd_change(before, timeout=10, what="Mixx mode's screen after its key")
    time.sleep(0.5)
    shown = test.gauge_panel_shown()
    log("the Mixx screen's panel covers %.0f%% of its strip" % (shown * 100))
    test.save_lcd("mixx-opened.png")
    if shown < 0.8:
        test.failures.append("the LCD does not show Mixx mode's screen")

    test.click_lcd(SOFT_KEY_X[0], SOFT_KEY_Y)
    time.sleep(0.3)
    test.key(*(["Down"] * LEVEL_STEPS), pause=0.05)
    time.sleep(0.3)
    test.save_lcd("mixx-level-lowered.png")
    # The notes from the next bar on play at the new level.
    after = test.loudest(test.wav.frames() + int(0.5 * RATE), 2 * BAR, "two bars after the level was lowered")
    if after <= SILENCE:
        test.failures.append("the pattern fell silent after the level was lowered")
    elif dbfs(first) - dbfs(after) < QUIETER_DB:
        test.failures.append("the notes after lowering the level peak %.1f dB below the first ones, not %.0f dB"
                             % (dbfs(first) - dbfs(after), QUIETER_DB))

    before = test.lcd()
    test.click_key(EXIT_KEY)
    test.wait_for_lcd_change(before, timeout=10, what="pattern mode's screen after Exit")
    test.key("space")
    test.check_running("after Mixx mode closed")
    test.stop_capture()


if __name__ == "__main__":
    sys.exit(main(__doc__, scenario, TOTAL_TIME, run_class=Run))
