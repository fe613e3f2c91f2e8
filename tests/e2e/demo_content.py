#!/usr/bin/env python3
"""The factory's demo content played by the real program: a demo pattern and the demo song.

The settings document starts pattern mode on the demo pattern with a note on every beat of
its first track and names the demo song as song mode's last song. Space plays the pattern:
two passes are recorded, the onsets found in them (energy rising 6 dB, 20 ms apart at least)
must match the pattern's note times (each note quantized and swung as the program plays it)
within 512 frames once the first is aligned, every beat of the first track must be heard, and
the loop must last the pattern's length within 0.5 %; Space again stops it and the output
falls silent (release tails allowed). Then Ctrl+1 and Space play the song once: an onset lies
within 512 frames of where its entries' lengths, tempos and repeat counts put its last note,
and the output then falls silent (the song stopped itself; the echoes of its delay bus and
the tails of its reverb are allowed for). A recording across which JACK lost cycles says
nothing about the program's timing: the music is played once more then. Reports, without
asserting, the time from each Space to the first onset.

Run by CTest (labels gui, e2e); on its own:
    tests/e2e/demo_content.py --program build/stage/bin/TandorVirazov \
        --resources desktop/resources --work /tmp/e2e-demo
"""

import os
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from e2e_music import pattern_timing, song_timing  # noqa: E402
from e2e_pads import SILENCE, PadRun  # noqa: E402
from e2e_program import RATE, main  # noqa: E402
from e2e_support import Failure, log, wait_until  # noqa: E402
from e2e_wav import match_onsets, nearest, onsets  # noqa: E402

TOTAL_TIME = 290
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
        onset = self.wait_for_onset(before, 10.0)
        if onset is None:
            # A key that arrives while the mode still loads can go unseen: once more.
            log("%s: nothing heard 10 s after Space; pressing it again" % what)
            self.save_lcd("%s-silent.png" % what)
            self.key("space", pause=0)
            onset = self.wait_for_onset(before, 15.0)
        if onset is None:
            raise Failure("%s: Space played nothing" % what)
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
        state = {}

        def play():
            first = self.play("pattern")
            self.wait_for_frames(first + int(2 * length) + RATE // 4, "two passes of the pattern")
            self.key("space", pause=0)
            state["stopped"] = self.wav.frames()
            return first

        def again():
            self.falls_silent(state["stopped"], "pattern after Space")
            self.key("0", pause=0.3)  # back to the beginning

        first, clean = self.without_lost_cycles("the pattern played", play, again)
        log("pattern: %.0f frames a pass at %.1f BPM" % (length, timing.tempo))
        found = onsets(self.wav.levels, first - TOLERANCE, first + int(2 * length) - TOLERANCE)
        if not found:
            raise Failure("pattern: no onsets found in two passes")
        start = found[0]
        expected = [start + f for f in timing.note_frames(passes=2)]
        beats = [start + f for f in timing.note_frames(passes=2, tracks=[0])]
        log("pattern: %d onsets found, %d note times, %d on the first track"
            % (len(found), len(expected), len(beats)))
        if clean:
            # Soft notes under loud ones need not stand out; every onset is a note, and every
            # note of the first track is heard.
            self.failures.extend("pattern: " + problem for problem in
                                 match_onsets(found, expected, TOLERANCE, required=beats, same_count=False))
            second, distance = nearest(found, start + length)
            if distance > TOLERANCE:
                self.failures.append("pattern: no onset where the second pass begins")
            else:
                loop = second - start
                log("pattern: loop %d frames, expected %.0f" % (loop, length))
                if abs(loop - length) > LOOP_TOLERANCE * length:
                    self.failures.append("pattern: the loop lasts %d frames, not %.0f" % (loop, length))
        elif len(found) < len(beats):
            self.failures.append("pattern: %d onsets in two passes, fewer than the first track's %d beats"
                                 % (len(found), len(beats)))
        self.falls_silent(state["stopped"], "pattern after Space")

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

        def play():
            first = self.play("song")
            end = first + int(position)
            self.falls_silent(end, "song")
            return first

        def again():
            self.key("0", pause=0.3)  # back to the beginning

        first, clean = self.without_lost_cycles("the song played", play, again, attempts=2)
        found = onsets(self.wav.levels, first + int(last_note) - RATE, first + int(position) + TOLERANCE)
        last, distance = nearest(found, first + last_note)
        log("song: the onset nearest its last note lies %s frames from it"
            % ("no" if last is None else "%d" % (last - first - last_note)))
        if last is None:
            self.failures.append("song: nothing sounds near its last note")
        elif clean and distance > TOLERANCE:
            self.failures.append("song: no onset within %d frames of its last note (the nearest %d frames away)"
                                 % (TOLERANCE, last - first - last_note))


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
