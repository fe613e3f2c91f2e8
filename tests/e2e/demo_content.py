#!/usr/bin/env python3
"""The factory's demo content played by the real program: a demo pattern and the demo song.

The settings document starts pattern mode on the demo pattern with a note on every beat of
its first track and names the demo song as song mode's last song. Space plays the pattern:
two passes are recorded, the onsets found in them (energy rising 6 dB, 20 ms apart at least)
must match the pattern's note times within 512 frames once the first is aligned, every beat
of the first track must be heard, and the loop must last the pattern's length within 0.5 %;
Space again stops it and the output falls silent (release tails allowed). Then Ctrl+1 and
Space play the song once: its last onset comes within 512 frames of where its entries'
lengths and repeat counts put it, and no onset follows (the song stopped itself). Reports,
without asserting, the time from each Space to the first onset.

Run by CTest (labels gui, e2e); on its own:
    tests/e2e/demo_content.py --program build/stage/bin/TandorVirazov \
        --resources desktop/resources --work /tmp/e2e-demo
"""

import os
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from e2e_music import nearest, onsets, pattern_timing, song_timing  # noqa: E402
from e2e_pads import SILENCE, PadRun  # noqa: E402
from e2e_program import RATE, main  # noqa: E402
from e2e_support import Failure, log, wait_until  # noqa: E402

TOTAL_TIME = 280
FACTORY_ID = "5371E862-6854-4DE4-8D52-CA5B288FAA91"
PATTERN = "patterns/Grooves/Studio Backbeat.tnpt"
SONG = "songs/Demos/Factory Tour.tnsn"
TOLERANCE = 512              # frames an onset may lie from its note
LOOP_TOLERANCE = 0.005       # of the pattern's length
TAIL = 3.0                   # seconds a release tail may ring after the music ends


def file_reference(tag, path):
    return ("<%s><Filesystem><FilesystemId>%s</FilesystemId><FilesystemName>Factory</FilesystemName>"
            "</Filesystem><FilePath>%s</FilePath></%s>" % (tag, FACTORY_ID, path, tag))


class Run(PadRun):
    def store(self):
        return os.path.join(os.path.dirname(os.path.abspath(self.args.program)), "..", "share", "tandor", "data")

    def wait_for_frames(self, frames, what):
        seconds = max(0.0, (frames - self.wav.frames()) / RATE)
        wait_until(lambda: self.wav.frames() >= frames, seconds + 15, what, 0.1)

    def play(self, what):
        """Space; returns the first sounding frame after it."""
        self.wait_for_frames(self.wav.frames() + RATE // 2, "the recording to run")
        before = self.wav.frames()
        began = time.monotonic()
        self.key("space", pause=0)
        onset = self.wait_for_onset(before, 15.0)
        if onset is None:
            raise Failure("%s: Space played nothing within 15 s" % what)
        self.times["Space to first onset (%s)" % what] = time.monotonic() - began - (self.wav.frames() - onset) / RATE
        log("%s: first onset %.3f s after Space was recorded" % (what, (onset - before) / RATE))
        return onset

    def falls_silent(self, after, what):
        """The output is silent within TAIL seconds of frame `after` and stays so for 0.5 s."""
        self.wait_for_frames(after + int((TAIL + 0.5) * RATE), "the recording past the end")
        quiet_from = after + int(TAIL * RATE)
        loud = self.wav.first_above(SILENCE, quiet_from, quiet_from + RATE // 2)
        if loud is not None:
            self.failures.append("%s: still sounding %.2f s after the end" % (what, (loud - after) / RATE))

    def check_pattern(self):
        timing = pattern_timing(self.store(), PATTERN)
        length = timing.length_frames
        first = self.play("pattern")
        self.wait_for_frames(first + int(2 * length) + RATE // 4, "two passes of the pattern")
        self.key("space", pause=0)
        stopped = self.wav.frames()
        log("pattern: %.0f frames a pass at %.1f BPM" % (length, timing.tempo))

        found = onsets(self.wav.levels, first - TOLERANCE, first + int(2 * length) - TOLERANCE)
        if not found:
            raise Failure("pattern: no onsets found in two passes")
        start = found[0]
        expected = [start + f for f in timing.note_frames(passes=2)]
        beats = [start + f for f in timing.note_frames(passes=2, tracks=[0])]
        log("pattern: %d onsets found, %d note times, %d on the first track"
            % (len(found), len(expected), len(beats)))
        for beat in beats:
            onset, distance = nearest(found, beat)
            if distance > TOLERANCE:
                self.failures.append("pattern: no onset within %d frames of the first track's note at %.3f s"
                                     % (TOLERANCE, (beat - start) / RATE))
        for onset in found:
            note, distance = nearest(expected, onset)
            if distance > TOLERANCE:
                self.failures.append("pattern: an onset at %.3f s matches no note (nearest %.0f frames away)"
                                     % ((onset - start) / RATE, distance))
        second, distance = nearest(found, start + length)
        if distance > TOLERANCE:
            self.failures.append("pattern: no onset where the second pass begins")
        else:
            loop = second - start
            log("pattern: loop %d frames, expected %.0f" % (loop, length))
            if abs(loop - length) > LOOP_TOLERANCE * length:
                self.failures.append("pattern: the loop lasts %d frames, not %.0f" % (loop, length))
        self.falls_silent(stopped, "pattern after Space")

    def check_song(self):
        entries = song_timing(self.store(), SONG)
        notes, position = [], 0.0
        for timing, repeats in entries:
            for _ in range(repeats):
                notes += [position + f for f in timing.note_frames()]
                position += timing.length_frames
        last_note = max(notes)
        log("song: %d entries, %.2f s long, last note at %.2f s"
            % (len(entries), position / RATE, last_note / RATE))

        self.key("ctrl+1")
        self.wait_for_mode("song", 30)
        first = self.play("song")
        end = first + int(position)
        self.falls_silent(end, "song")
        found = onsets(self.wav.levels, first + int(last_note) - RATE, self.wav.frames())
        if not found:
            raise Failure("song: nothing sounds near its last note")
        late = [o for o in found if o > end + TOLERANCE]
        if late:
            self.failures.append("song: it played on %.2f s past its end (it did not stop itself)"
                                 % ((late[-1] - end) / RATE))
        last = max(o for o in found if o <= end + TOLERANCE) if any(o <= end + TOLERANCE for o in found) else None
        if last is None or abs(last - (first + last_note)) > TOLERANCE:
            self.failures.append("song: its last onset lies %s frames from its last note"
                                 % ("no" if last is None else "%d" % (last - first - last_note)))


def scenario(test):
    nodes = ("\t<PatternMode>%s</PatternMode>\n\t<SongModeController>%s</SongModeController>\n"
             % (file_reference("LastPattern", PATTERN), file_reference("LastSong", SONG)))
    test.prepare_home(last_mode="Pattern", nodes=nodes)
    test.start_all(record=True)
    test.wait_for_mode("pattern", 30)
    test.assert_silent(0, test.wav.frames(), "before Space")
    test.check_pattern()
    test.check_song()
    test.quit()
    test.stop_capture()


if __name__ == "__main__":
    sys.exit(main(__doc__, scenario, TOTAL_TIME, run_class=Run))
