#!/usr/bin/env python3
"""The whole program from start to a sounding pad, and a clean quit.

Starts a JACK server on the dummy back end, a temporary HOME whose settings start kit mode,
and the real program on a virtual display. Records the program's JACK output, presses pad 1
with the mouse and then with its key, and checks that the recording is silent before each
press and holds the pad's sound right after it; checks on the screen that kit mode is shown;
quits with Ctrl+Q and checks that the program ends and its settings document is intact.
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

from e2e_audio import dbfs  # noqa: E402
from e2e_program import PERIOD, RATE, ProgramRun, main  # noqa: E402
from e2e_support import Failure, log, run, wait_until  # noqa: E402

SILENCE = 1.0e-3             # -60 dBFS: below this a frame counts as silent
MIN_PEAK = 0.02              # the pad's sound must reach -34 dBFS ...
MIN_RMS = 0.003              # ... and hold -50 dBFS over its first 100 ms
PRESS_MARGIN = 0.5           # seconds the press may take from X to the audio thread
PROBE_WAIT = 1.5             # seconds to listen after each press while the program starts
TOTAL_TIME = 200             # the whole run, seconds

PAD1 = (226, 559, 101, 103)  # first pad: x, y, width, height in the view
PAD1_KEY = "a"


class Run(ProgramRun):
    """The first sound: what the test saw of the program's pads, screen and quitting."""

    # -------------------------------------------------------------- sound

    def assert_silent(self, start, end, what):
        self.wav.frames()
        loud = self.wav.first_above(SILENCE, start, end)
        if loud is not None:
            raise Failure("sound %s: %.1f dBFS at %.3f s of the recording"
                          % (what, dbfs(self.wav.levels[loud]), loud / RATE))

    def wait_for_onset(self, start, timeout):
        """The first sounding frame at or after `start`, waiting up to `timeout` seconds."""
        end = time.monotonic() + timeout
        while True:
            self.wav.frames()
            onset = self.wav.first_above(SILENCE, start)
            if onset is not None or time.monotonic() >= end:
                return onset
            time.sleep(0.05)

    def wait_for_decay(self, after, timeout=10.0):
        """Waits until the last 0.3 s of the recording (past `after`) are silent; returns
        the first of those silent frames."""
        window = int(0.3 * RATE)

        def quiet():
            n = self.wav.frames()
            return n - window if n - window > after and self.wav.peak(n - window, n) <= SILENCE else None

        return wait_until(quiet, timeout, "the pad's sound to end", 0.1)

    def press(self, how):
        """Presses pad 1 by mouse or key; returns the frames recorded before the press, when
        it began (monotonic seconds) and how long the press command took."""
        if how == "mouse":
            x, y = self.origin[0] + PAD1[0] + PAD1[2] // 2, self.origin[1] + PAD1[1] + PAD1[3] // 2
            run(["xdotool", "mousemove", str(x), str(y)], self.env, 5)
            time.sleep(0.05)
            down, up = ["mousedown", "1"], ["mouseup", "1"]
        else:
            down, up = ["keydown", PAD1_KEY], ["keyup", PAD1_KEY]
        before, began = self.wav.frames(), time.monotonic()
        run(["xdotool"] + down, self.env, 5)
        took = time.monotonic() - began
        time.sleep(0.12)
        run(["xdotool"] + up, self.env, 5)
        return before, began, took

    def check_sound(self, what, before, took, onset):
        """The pad's sound starts within one buffer plus the margin of the press and is
        loud enough."""
        limit = before + int((took + PRESS_MARGIN) * RATE) + PERIOD
        delay = (onset - before) / RATE
        log("%s: sound %.0f ms after the press began (frames %d -> %d; the press command took %.0f ms)"
            % (what, delay * 1000, before, onset, took * 1000))
        if onset > limit:
            self.failures.append("%s: the sound began %.0f ms after the press (allowed: one buffer + %.0f ms)"
                                 % (what, delay * 1000, (took + PRESS_MARGIN) * 1000))
        wait_until(lambda: self.wav.frames() >= onset + int(0.2 * RATE), 10, "the recording to go on", 0.05)
        peak = self.wav.peak(onset, onset + int(0.2 * RATE))
        rms = self.wav.rms(onset, onset + int(0.1 * RATE))
        log("%s: peak %.1f dBFS, first 100 ms %.1f dBFS RMS" % (what, dbfs(peak), dbfs(rms)))
        if peak < MIN_PEAK or rms < MIN_RMS:
            self.failures.append("%s: the pad's sound is too quiet (peak %.1f dBFS, RMS %.1f dBFS)"
                                 % (what, dbfs(peak), dbfs(rms)))

    def play_pad_by_mouse(self):
        """Clicks pad 1 until it sounds: the first click that sounds marks the first
        playable pad."""
        end = time.monotonic() + 60
        attempt = 0
        while True:
            attempt += 1
            self.check_running("while its pads were pressed")
            before, began, took = self.press("mouse")
            self.assert_silent(0, before, "before press %d of pad 1 (a press sounded late or by itself)" % attempt)
            onset = self.wait_for_onset(before, PROBE_WAIT)
            if onset is not None:
                break
            if time.monotonic() >= end:
                raise Failure("pad 1 made no sound after %d clicks over 60 s" % attempt)
        self.times["first playable pad"] = began - self.start
        # Counted on the recording from the press: JACK's dummy clock drifts from the wall clock.
        self.times["first sounding buffer"] = began - self.start + (onset - before) / RATE
        log("mouse: click %d sounded" % attempt)
        self.check_sound("mouse", before, took, onset)
        return onset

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
