#!/usr/bin/env python3
"""The whole program from start to a sounding pad, and a clean quit.

Starts a JACK server on the dummy back end (at 44,100 Hz, or the rate --rate gives, which the
engine's configured 44,100 Hz then does not match), a temporary HOME whose settings start kit
mode, and the real program on a virtual display. Records the program's JACK output, presses pad 1
with the mouse and then with its key, and checks that the recording is silent before each
press and holds the pad's sound right after it; checks on the screen that kit mode is shown;
quits with Ctrl+Q and checks that the program ends and its settings document is intact and
keeps the rate the device ran at.
Reports the time from start to the first playable pad and to the first sounding buffer.

Run by CTest (labels gui, e2e); on its own:
    tests/e2e/first_sound.py --program build/stage/bin/TandorVirazov \
        --resources desktop/resources --work /tmp/e2e
"""

import os
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from e2e_pads import PAD1_KEY, PadRun  # noqa: E402
from e2e_program import main  # noqa: E402
from e2e_support import Failure, log, run  # noqa: E402

TOTAL_TIME = 200             # the whole run, seconds


class Run(PadRun):
    """The first sound: what the test saw of the program's pads, screen and quitting."""

    def play_pad_by_key(self, after):
        quiet = self.wait_for_decay(after)
        run(["xdotool", "windowfocus", "--sync", self.window], self.env, 5)
        time.sleep(0.3)
        before, _, took = self.press("key")
        self.assert_silent(quiet, before, "before the key press")
        onset = self.wait_for_onset(before, 5.0)
        if onset is None:
            self.failures.append("key '%s': pad 1 made no sound" % PAD1_KEY)
            return
        self.check_sound("key '%s'" % PAD1_KEY, before, took, onset)

    # -------------------------------------------------------------- screen and quit

    def check_mode_shown(self):
        """Kit mode's icon is the one shown above the file tree."""
        shown = self.modes_shown()
        log("mode icons shown: " + (", ".join(shown) or "none"))
        if shown != ["kit"]:
            self.failures.append("the panel shows %s instead of kit mode"
                                 % (" and ".join(shown) + " mode" if shown else "no mode"))

    def quit_and_check_settings(self):
        try:
            nodes_before = [child.tag for child in self.settings_root()]
        except Exception as error:
            self.failures.append("the settings document does not read while the program runs: %s" % error)
            nodes_before = ["AFirmware"]
        self.times["exit after Ctrl+Q"] = self.quit()
        try:
            root = self.settings_root()
        except Exception as error:
            self.failures.append("the settings document is damaged after quitting: %s" % error)
            return
        nodes = [child.tag for child in root]
        log("settings document nodes after quitting: %s" % ", ".join(nodes))
        missing = [tag for tag in nodes_before if tag not in nodes]
        if missing:
            self.failures.append("the settings document lost %s" % ", ".join(missing))
        last_mode = root.findtext("AFirmware/LastMode")
        if last_mode != "Kit":
            self.failures.append("the settings document saved LastMode %r, not kit mode" % last_mode)
        # The rate the device runs at is kept, so that the next start opens it at once.
        rate = root.findtext("SystemSettings/SampleRate")
        log("sample rate saved: %s (the server runs at %d Hz)" % (rate, self.rate))
        try:
            kept = float(rate) == self.rate
        except (TypeError, ValueError):
            kept = False
        if not kept:
            self.failures.append("the settings document saved the sample rate %r, not the device's %d Hz"
                                 % (rate, self.rate))


def scenario(test):
    test.prepare_home(last_mode="Kit")
    test.start_all(record=True)
    test.assert_silent(0, test.wav.frames(), "before any press")
    onset = test.play_pad_by_mouse()
    test.play_pad_by_key(onset)
    test.check_mode_shown()
    test.quit_and_check_settings()
    test.stop_capture()


def after_failure(test):
    # What the panel shows tells why a pad stayed silent.
    if test.origin is not None and test.program is not None and test.program.poll() is None:
        test.check_mode_shown()


if __name__ == "__main__":
    sys.exit(main(__doc__, scenario, TOTAL_TIME, run_class=Run, after=after_failure))
