"""Pads and the program's sound: presses pad 1 by mouse or key and reads the recording of the
program's JACK output (`run.wav`, started by `start_all(record=True)`).

    from e2e_pads import PadRun

    class Run(PadRun):
        ...
"""

import time

from e2e_audio import dbfs
from e2e_program import PERIOD, ProgramRun
from e2e_support import Failure, log, run, sanitized, wait_until

SILENCE = 1.0e-3             # -60 dBFS: below this a frame counts as silent
MIN_PEAK = 0.02              # the pad's sound must reach -34 dBFS ...
MIN_RMS = 0.003              # ... and hold -50 dBFS over its first 100 ms
PRESS_MARGIN = 0.5           # seconds the press may take from X to the audio thread
SANITIZED_PRESS_MARGIN = 2.5  # the same under a sanitizer, which slows the program several times
PROBE_WAIT = 1.5             # seconds to listen after each press while the program starts
SANITIZED_PROBE_WAIT = 4.0   # the same under a sanitizer (a press may take up to its margin)

PAD1 = (226, 559, 101, 103)  # first pad: x, y, width, height in the view
PAD1_KEY = "a"


class PadRun(ProgramRun):
    """The program with its output recorded, and pad 1 pressed and heard."""

    def assert_silent(self, start, end, what):
        self.wav.frames()
        loud = self.wav.first_above(SILENCE, start, end)
        if loud is not None:
            raise Failure("sound %s: %.1f dBFS at %.3f s of the recording"
                          % (what, dbfs(self.wav.levels[loud]), loud / self.rate))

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
        window = int(0.3 * self.rate)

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
        margin = PRESS_MARGIN
        if sanitized():
            margin = SANITIZED_PRESS_MARGIN
            log("%s: the program runs under %s sanitizer(s), so the press may take up to %.1f s, not %.1f s"
                % (what, sanitized(), margin, PRESS_MARGIN))
        limit = before + int((took + margin) * self.rate) + PERIOD
        delay = (onset - before) / self.rate
        log("%s: sound %.0f ms after the press began (frames %d -> %d; the press command took %.0f ms)"
            % (what, delay * 1000, before, onset, took * 1000))
        if onset > limit:
            self.failures.append("%s: the sound began %.0f ms after the press (allowed: one buffer + %.0f ms)"
                                 % (what, delay * 1000, (took + margin) * 1000))
        wait_until(lambda: self.wav.frames() >= onset + int(0.2 * self.rate), 10, "the recording to go on", 0.05)
        peak = self.wav.peak(onset, onset + int(0.2 * self.rate))
        rms = self.wav.rms(onset, onset + int(0.1 * self.rate))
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
            onset = self.wait_for_onset(before, SANITIZED_PROBE_WAIT if sanitized() else PROBE_WAIT)
            if onset is not None:
                break
            if time.monotonic() >= end:
                raise Failure("pad 1 made no sound after %d clicks over 60 s" % attempt)
        self.times["first playable pad"] = began - self.start
        # Counted on the recording from the press: JACK's dummy clock drifts from the wall clock.
        self.times["first sounding buffer"] = began - self.start + (onset - before) / self.rate
        log("mouse: click %d sounded" % attempt)
        self.check_sound("mouse", before, took, onset)
        return onset
