#!/usr/bin/env python3
"""Song mode plays a song to its end and stops by itself.

Starts the program (the set-up of first_sound.py) with a song in the user store that chains
the one-bar fixture pattern OneBar (a kick on every beat) twice and OneBarB (beats 1 and 3)
once, remembered as "SongModeController/LastSong". Ctrl+1 opens song mode, Space plays: the
recording must hold the kicks of A, A and B, each within 512 frames of its time at 120 bpm
counted from the first, then nothing more, and the output must fall silent. The LCD is saved
while the song plays and after it stopped.

Run by CTest (labels gui, e2e); on its own:
    tests/e2e/song_mode.py --program build/stage/bin/TandorVirazov \
        --resources desktop/resources --work /tmp/e2e-song
"""

import os
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from e2e_pads import SILENCE, PadRun  # noqa: E402
from e2e_program import RATE, main  # noqa: E402
from e2e_songs import BEAT, CHAIN_KICKS, CHAIN_LENGTH, LAST_SONG, lay_song, open_song_mode  # noqa: E402
from e2e_support import Failure, log  # noqa: E402
from e2e_wav import match_onsets, onsets  # noqa: E402

TOTAL_TIME = 200             # the whole run, seconds
EXPECTED = CHAIN_KICKS
TOLERANCE = 512              # frames
SONG_LENGTH = CHAIN_LENGTH


class Run(PadRun):
    """The song: laid into the user store, opened, played and heard."""

    def lay_song(self):
        lay_song(self)

    def open_song_mode(self):
        open_song_mode(self)

    def play(self, silent_since):
        before = self.wav.frames()
        self.assert_silent(silent_since, before, "before Space")
        self.key("space")
        first = self.wait_for_onset(before, 10.0)
        if first is None:
            raise Failure("Space: the song made no sound")
        log("first kick %.3f s after Space was sent" % ((first - before) / RATE))
        return first

    def check_kicks(self, first):
        end = first + SONG_LENGTH + 2 * RATE
        deadline = time.monotonic() + SONG_LENGTH / RATE + 10
        while self.wav.frames() < end and time.monotonic() < deadline:
            time.sleep(0.2)
            if self.wav.frames() > first + 3 * BEAT and not getattr(self, "_playing_saved", False):
                self.save_lcd("song-playing.png")
                self._playing_saved = True
        heard = [frame - first for frame in onsets(self.wav.levels, first, end)]
        log("onsets (frames after the first): %s" % heard)
        # The song's tick 0 sounds at the first frame the transport plays: every kick counts
        # from the first. Beyond the expected kicks nothing may sound (the song stopped).
        return end, ["kicks of A, A, B: " + problem for problem in match_onsets(heard, EXPECTED, TOLERANCE)], heard

    def check_stopped(self, end):
        """The output is silent once the last kick has rung out; returns the frame from which
        it was."""
        quiet_from = self.wait_for_decay(end - RATE, timeout=10.0)
        time.sleep(1.5)
        n = self.wav.frames()
        if self.wav.first_above(SILENCE, quiet_from, n) is not None:
            self.failures.append("the output did not stay silent after the song's end")
        self.save_lcd("song-stopped.png")
        return quiet_from


def scenario(test):
    test.prepare_home(last_mode="Kit", nodes=LAST_SONG)
    test.lay_song()
    test.start_all(record=True)
    test.open_song_mode()
    silent = [0]

    def play():
        first = test.play(silent[0])
        end, problems, heard = test.check_kicks(first)
        silent[0] = test.check_stopped(end)
        return problems, heard

    (problems, heard), clean = test.without_lost_cycles("the song played", play, lambda: None)
    if clean:
        test.failures.extend(problems)
    elif len(heard) != len(EXPECTED):
        test.failures.append("%d kicks heard, not %d (A, A, B)" % (len(heard), len(EXPECTED)))
    test.quit()
    test.stop_capture()


def after_failure(test):
    # What the panel and the LCD show tell where it stopped.
    if test.origin is not None and test.program is not None and test.program.poll() is None:
        log("mode icons shown: " + (", ".join(test.modes_shown()) or "none"))
        test.save_lcd("failed.png")


if __name__ == "__main__":
    sys.exit(main(__doc__, scenario, TOTAL_TIME, run_class=Run, after=after_failure))
