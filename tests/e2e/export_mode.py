#!/usr/bin/env python3
"""Export mode from outside: a one-bar pattern and a song rendered to WAV files, then the
settings window.

The one-bar fixture (a kick on every beat at 120 bpm) is the pattern that pattern mode opens. A
click on the panel's EXPORT key opens export mode (Mixdown); Ctrl+R arms it and Space runs the
export. On the name screen the typed name and an empty group give
~/Documents/Tandor/samples/<name>.wav: one loop long (two seconds), its sounds starting on the
fixture's four beats within 512 frames, and no temporary "EXPORT." file left. Then Ctrl+1 opens
song mode on the fixture song Chain (OneBar twice, OneBarB once) and the same steps export it:
the file lasts the song's three bars and its kicks fall where the song's entries put them. Then
a click on the system button opens the settings window and Escape closes it with the settings
document intact, and the program quits cleanly, export mode's node written.

Run by CTest (labels gui, e2e); on its own:
    tests/e2e/export_mode.py --program build/stage/bin/TandorVirazov \
        --resources desktop/resources --work /tmp/e2e-export
"""

import glob
import os
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from e2e_audio import LiveWav  # noqa: E402
from e2e_patterns import last_pattern_node, place_fixture  # noqa: E402
from e2e_program import RATE, ProgramRun, main  # noqa: E402
from e2e_settings import close_with_escape, open_settings  # noqa: E402
from e2e_songs import CHAIN_KICKS, CHAIN_LENGTH, LAST_SONG, lay_song, open_song_mode  # noqa: E402
from e2e_support import Failure, log, wait_until  # noqa: E402
from e2e_wav import match_onsets, onsets  # noqa: E402

TOTAL_TIME = 300
EXPORT_KEY = (689, 329, 73, 34)   # the panel's EXPORT key: x, y, width, height in the view
SOFT_KEY_F1 = (79, 224)           # F1 on the LCD; on the name screen the first store, the user's
SUFFIX = "".join(chr(ord("a") + int(d)) for d in str(os.getpid() % 1000))  # no digits: 0 is a transport key
NAME = "Mix" + SUFFIX
SONG_NAME = "Song" + SUFFIX
BEATS = [0, RATE // 2, RATE, 3 * RATE // 2]   # a kick on every beat at 120 bpm
LOOP = 2 * RATE                   # one bar of 4/4
ONSET_TOLERANCE = 512


class Run(ProgramRun):
    def samples(self, pattern):
        return sorted(glob.glob(os.path.join(self.user_store, "samples", "**", pattern), recursive=True))

    def open_export_mode(self, shown="export-mode.png"):
        before = self.lcd()
        self.click_view(EXPORT_KEY[0] + EXPORT_KEY[2] // 2, EXPORT_KEY[1] + EXPORT_KEY[3] // 2)
        self.wait_for_lcd_change(before, what="export mode's screen")
        time.sleep(0.5)
        self.save_lcd(shown)

    def run_mixdown(self, shown="export-name-screen.png"):
        self.key("ctrl+r")
        time.sleep(0.3)
        before = self.lcd()
        self.key("space")
        # The offline render ends in the name screen.
        wait_until(lambda: self.samples("EXPORT.*.wav") or None, 30, "the exported temporary file", 0.2)
        self.wait_for_lcd_change(before, timeout=10, what="the name screen")
        time.sleep(0.5)
        self.save_lcd(shown)

    def name_export(self, name):
        self.key("Home")
        self.key(*(["Delete"] * 24), pause=0.02)
        self.type_text(name)
        # The group proposed is the temporary file's; an empty group keeps the file in samples/.
        self.key("Tab")
        self.key("Home")
        self.key(*(["Delete"] * 24), pause=0.02)
        time.sleep(0.3)
        self.save_lcd("export-named-%s.png" % name)
        self.click_lcd(*SOFT_KEY_F1)
        path = os.path.join(self.user_store, "samples", name + ".wav")
        try:
            wait_until(lambda: os.path.isfile(path), 15, path, 0.2)
        except Failure:
            found = self.samples(name + ".wav")
            raise Failure("the export is not %s%s" % (path, " but " + found[0] if found else ""))
        time.sleep(1.0)  # the finishing task's wait screen closes
        return path

    def check_file(self, path, length, kicks, what):
        """The export at `path` lasts `length` frames and its sounds start at `kicks`."""
        wav = LiveWav(path)
        frames = wav.frames()
        log("%s: %d frames, %d channels, %d bits, %d Hz" % (path, frames, wav.channels, wav.bits, wav.rate))
        if wav.rate != RATE or wav.bits != 16:
            self.failures.append("the export is %d Hz, %d-bit, not %d Hz, 16-bit" % (wav.rate, wav.bits, RATE))
        if abs(frames - length) > 1:
            self.failures.append("%s: the export lasts %d frames, not %d" % (what, frames, length))
        # A kick swells more than once: sounds closer than a quarter second are one.
        starts = onsets(wav.levels, merge=RATE // 4)
        log("sounds start at (s): %s" % ", ".join("%.4f" % (f / RATE) for f in starts))
        self.failures.extend("%s: the kicks: %s" % (what, problem) for problem in match_onsets(starts, kicks, ONSET_TOLERANCE))
        left = self.samples("EXPORT.*")
        if left:
            self.failures.append("temporary files left: %s" % ", ".join(left))

    def check_settings_window(self):
        window = open_settings(self)
        time.sleep(0.5)
        close_with_escape(self, window)
        self.check_running("after the settings window closed")
        root = self.settings_root()
        nodes = [child.tag for child in root]
        log("settings document nodes: %s" % ", ".join(nodes))
        for node in ("AFirmware", "SystemSettings"):
            if node not in nodes:
                self.failures.append("the settings document has no %s node" % node)

    def check_export_node(self):
        """Export mode wrote its node when the program quit."""
        mode = self.settings_root().findtext("ExportModeController/ExportMode")
        if mode != "Mixdown":
            self.failures.append("the settings document keeps export mode %r, not Mixdown" % mode)


def scenario(run):
    run.prepare_home(last_mode="Pattern", nodes=last_pattern_node("patterns/OneBar.tnpt") + LAST_SONG)
    place_fixture(run, "OneBar.tnpt")
    lay_song(run)
    run.start_all()
    run.wait_for_mode("pattern", timeout=60)
    time.sleep(2.0)  # the pattern and its kit load
    run.open_export_mode()
    run.run_mixdown()
    run.check_file(run.name_export(NAME), LOOP, BEATS, "the pattern")
    # The song: rendered offline, so its entries fall exactly where the song puts them.
    open_song_mode(run)
    time.sleep(1.0)  # the song's patterns load
    run.open_export_mode("export-mode-song.png")
    run.run_mixdown("export-name-screen-song.png")
    run.check_file(run.name_export(SONG_NAME), CHAIN_LENGTH, CHAIN_KICKS, "the song")
    run.check_settings_window()
    run.quit()
    run.check_export_node()


if __name__ == "__main__":
    sys.exit(main(__doc__, scenario, TOTAL_TIME, run_class=Run))
