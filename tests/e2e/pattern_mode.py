#!/usr/bin/env python3
"""Pattern mode from outside: a one-bar pattern played in a loop, a pattern saved under a typed
name and reopened, and a first start that opens pattern mode on the template.

1. The one-bar fixture (a kick on every beat at 120 bpm) is copied into the user store and
   named as the last pattern. Space plays it; the recording of two passes holds one onset per
   beat within 512 frames of the beat's time (once the first is aligned), the loop lasts one
   bar within 0.5 %, and after Space again the output falls silent.
2. Ctrl+2 opens pattern mode; SAVE asks for a name and Escape leaves that screen. SAVE again:
   BackSpace clears the suggested name and the name typed then becomes
   ~/Documents/Tandor/patterns/<name>.tnpt, exactly as typed, with root "Pattern". Ctrl+Q on the
   name screen types nothing and its quit waits for the screen: F1 saves, and the program then
   ends by itself; the settings name the pattern as "PatternMode/LastPattern" and the next start
   opens it.
3. A fresh home (no settings document) opens pattern mode on the template, and a pad key
   sounds track 1's factory kit.
4. The one-bar fixture again, in edit mode with the Signature key selected: while it plays, Up
   turns 4/4 into 5/4 in the middle of the second bar. The new meter starts at the next bar
   line: every kick stays on the beat grid of the first (nothing jumps back to a bar's start),
   no beat sounds twice, and from then on every fifth beat is silent (the pattern's kicks fill
   four beats of each 5/4 bar). The changed pattern is left unsaved (quitting would ask about
   it), and the run ends there.

Run by CTest (labels gui, e2e); on its own:
    tests/e2e/pattern_mode.py --program build/stage/bin/TandorVirazov \
        --resources desktop/resources --work /tmp/e2e-pattern
"""

import os
import shutil
import sys
import time
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from e2e_audio import dbfs  # noqa: E402
from e2e_pads import SILENCE, PadRun  # noqa: E402
from e2e_program import RATE, main  # noqa: E402
from e2e_support import Failure, log, run, wait_until  # noqa: E402
from e2e_wav import match_onsets, nearest, onsets  # noqa: E402

TOTAL_TIME = 340
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "OneBar.tnpt")
BEAT = RATE // 2             # 120 bpm
BAR = 4 * BEAT
ONSET_TOLERANCE = 512        # frames
LOOP_TOLERANCE = 0.005       # of a bar
SAVED_NAME = "Groove-%d0" % (os.getpid() % 100)  # "0" and "-" are transport keys outside a name field
SOFT_KEY_F1 = (79, 228)      # the centre of F1 on the LCD
PREVIOUS_PAGE = (11, 228)    # the "<" arrow left of F1
USER_STORE_ID = "e41c265f-4c7b-48dd-9c7a-4ee3f545403e"


def last_pattern(relative):
    """The settings document's "PatternMode" node naming a pattern on the user store."""
    return ("\t<PatternMode>\n\t\t<LastPattern>\n\t\t\t<Filesystem>\n"
            "\t\t\t\t<FilesystemId>%s</FilesystemId>\n\t\t\t\t<FilesystemName>User</FilesystemName>\n"
            "\t\t\t</Filesystem>\n\t\t\t<FilePath>%s</FilePath>\n\t\t</LastPattern>\n\t</PatternMode>\n"
            % (USER_STORE_ID, relative))


class Run(PadRun):
    def wait_quiet(self, after, what, timeout=15.0):
        try:
            return self.wait_for_decay(after, timeout)
        except Failure:
            raise Failure("the output did not fall silent %s" % what)

    def check_pattern_shown(self):
        shown = self.modes_shown()
        log("mode icons shown: " + (", ".join(shown) or "none"))
        if shown != ["pattern"]:
            self.failures.append("the panel shows %s instead of pattern mode" % (shown or "no mode"))


def start_on_one_bar(test):
    """Starts the program recording, in pattern mode on the one-bar fixture, once it has loaded."""
    test.prepare_home(last_mode="Pattern", nodes=last_pattern("patterns/OneBar.tnpt"))
    patterns = os.path.join(test.user_store, "patterns")
    os.makedirs(patterns, exist_ok=True)
    shutil.copy(FIXTURE, os.path.join(patterns, "OneBar.tnpt"))
    test.start_all(record=True)
    test.wait_for_mode("pattern", timeout=60)
    time.sleep(2.0)  # the pattern and its kit load


def play_one_bar(test):
    start_on_one_bar(test)
    state = {"quiet": test.wait_quiet(0, "before PLAY")}

    def play():
        test.key("space")
        began = test.wav.frames()
        # Two passes and a little more.
        wait_until(lambda: test.wav.frames() >= began + int(2.6 * BAR), 20, "two passes to be recorded", 0.1)
        test.key("space")
        state["stopped"] = test.wav.frames()
        test.save_lcd("pattern-playing.png")
        return onsets(test.wav.levels, state["quiet"], state["stopped"], floor=0.05)

    def again():
        state["quiet"] = test.wait_quiet(state["stopped"], "after Space stopped the pattern", timeout=10.0)
        test.key("0")  # back to the beginning
        time.sleep(0.3)

    heard, clean = test.without_lost_cycles("the pattern played", play, again)
    stopped = state["stopped"]
    log("onsets (s): %s" % ", ".join("%.3f" % (f / RATE) for f in heard))
    if len(heard) < 8:
        raise Failure("only %d onsets in two passes of a one-bar pattern with a kick on every beat" % len(heard))
    first = heard[0]
    if clean:
        two_passes = [f for f in heard if f < first + 2 * BAR - ONSET_TOLERANCE]
        test.failures.extend("two passes: " + problem for problem in
                             match_onsets(two_passes, [first + beat * BEAT for beat in range(8)], ONSET_TOLERANCE))
        second, _ = nearest(heard, first + BAR)
        loop = second - first
        log("one pass: %d frames (a bar is %d)" % (loop, BAR))
        if abs(loop - BAR) > LOOP_TOLERANCE * BAR:
            test.failures.append("the loop lasts %d frames, not one bar (%d)" % (loop, BAR))
    # Release tails aside, the output falls silent and stays so.
    silent_from = test.wait_quiet(stopped, "after Space stopped the pattern", timeout=10.0)
    wait_until(lambda: test.wav.frames() >= silent_from + RATE, 10, "a second of silence", 0.1)
    loud = test.wav.first_above(SILENCE, silent_from, silent_from + RATE)
    if loud is not None:
        test.failures.append("sound %.1f dBFS at %.3f s after the pattern was stopped"
                             % (dbfs(test.wav.levels[loud]), loud / RATE))
    test.quit()
    test.stop_capture()


def save_and_reopen(test):
    test.prepare_home(last_mode="Kit")
    test.start_all()
    test.wait_for_mode("kit", timeout=60)
    test.open_mode("ctrl+2", "pattern", timeouts=(20, 20, 20))
    time.sleep(1.0)
    test.save_lcd("pattern-audition.png")
    before = test.lcd()
    test.key("ctrl+s")
    test.wait_for_lcd_change(before, timeout=10, what="the save-name screen")
    time.sleep(0.3)
    test.key("Escape")
    try:
        wait_until(lambda: test.lcd_changes(before) < 0.002, 10, "pattern mode's screen", 0.1)
    except Failure:
        test.save_lcd("pattern-after-escape.png")
        raise Failure("Escape did not leave the save-name screen")
    test.key("ctrl+s")
    test.wait_for_lcd_change(before, timeout=10, what="the save-name screen")
    time.sleep(0.3)
    test.key("BackSpace")
    test.type_text(SAVED_NAME)
    time.sleep(0.3)
    test.key("ctrl+q")  # waits for the name: nothing is typed
    time.sleep(0.5)
    test.save_lcd("pattern-save.png")
    test.click_lcd(*SOFT_KEY_F1)  # the user store
    path = os.path.join(test.user_store, "patterns", SAVED_NAME + ".tnpt")
    try:
        wait_until(lambda: os.path.isfile(path), 10, "the saved pattern %s" % path, 0.2)
    except Failure:
        folder = os.path.join(test.user_store, "patterns")
        saved = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        raise Failure("the typed name %r did not land as typed; the patterns are %s" % (SAVED_NAME, saved))
    root = ElementTree.parse(path).getroot()
    if root.tag != "Pattern":
        test.failures.append("the saved pattern's root is %s, not Pattern" % root.tag)
    test.wait_for_exit(10, "of the save that Ctrl+Q waited for")
    root = test.settings_root()
    named = root.findtext("PatternMode/LastPattern/FilePath")
    log("PatternMode/LastPattern after quitting: %s" % named)
    if named != "patterns/%s.tnpt" % SAVED_NAME:
        test.failures.append("PatternMode/LastPattern names %r, not the saved pattern" % named)
    if root.findtext("AFirmware/LastMode") != "Pattern":
        test.failures.append("LastMode is %r after quitting pattern mode" % root.findtext("AFirmware/LastMode"))
    # The next start opens it: the pattern stays the one named when the program quits again.
    test.start_program()
    test.wait_for_window()
    test.wait_for_mode("pattern", timeout=60)
    time.sleep(1.0)
    test.save_lcd("pattern-reopened.png")
    test.quit()
    named = test.settings_root().findtext("PatternMode/LastPattern/FilePath")
    if named != "patterns/%s.tnpt" % SAVED_NAME:
        test.failures.append("after the restart PatternMode/LastPattern names %r" % named)


def first_start(test):
    test.prepare_home(last_mode=None)
    test.start_all(record=True)
    test.wait_for_mode("pattern", timeout=60)
    test.check_pattern_shown()
    time.sleep(2.0)
    quiet = test.wait_quiet(0, "on the first start")
    run(["xdotool", "windowfocus", "--sync", test.window], test.env, 5)
    end = time.monotonic() + 30
    while True:
        before, _, took = test.press("key")
        onset = test.wait_for_onset(max(before, quiet), 1.5)
        if onset is not None:
            break
        if time.monotonic() >= end:
            raise Failure("the pad key made no sound in pattern mode on a first start")
    test.check_sound("pattern mode's pad key", before, took, onset)
    test.quit()
    test.stop_capture()


def signature_mid_bar(test):
    start_on_one_bar(test)
    test.key("ctrl+e")
    time.sleep(0.5)
    test.click_lcd(*PREVIOUS_PAGE)  # page 2: Signature, Pre-roll, Click Vol, Click
    time.sleep(0.3)
    test.click_lcd(*SOFT_KEY_F1)
    time.sleep(0.3)
    test.save_lcd("pattern-signature.png")
    state = {"quiet": test.wait_quiet(0, "before PLAY")}

    def play():
        test.key("space")
        began = test.wav.frames()
        wait_until(lambda: test.wav.frames() >= began + int(1.5 * BAR), 20, "a bar and a half", 0.02)
        test.key("Up")  # 4/4 to 5/4 in the middle of a bar
        state["changed"] = test.wav.frames()
        wait_until(lambda: test.wav.frames() >= began + int(5.5 * BAR), 30, "four bars more", 0.1)
        test.key("space")
        state["stopped"] = test.wav.frames()
        return onsets(test.wav.levels, state["quiet"], state["stopped"], floor=0.05)

    def again():
        state["quiet"] = test.wait_quiet(state["stopped"], "after Space stopped the pattern", timeout=10.0)
        test.key("Down")  # back to 4/4
        test.key("0")
        time.sleep(0.3)

    heard, clean = test.without_lost_cycles("the signature changed mid-bar", play, again)
    log("onsets (s): %s" % ", ".join("%.3f" % (f / RATE) for f in heard))
    test.save_lcd("pattern-signature-changed.png")
    test.check_running("after the signature change")
    test.stop_capture()
    if len(heard) < 12:
        raise Failure("only %d onsets around a signature change while playing" % len(heard))
    if not clean:
        return
    first = heard[0]
    beats = []
    for frame in heard:
        beat = int(round((frame - first) / BEAT))
        if abs(frame - (first + beat * BEAT)) > ONSET_TOLERANCE:
            test.failures.append("a kick at %.3f s lies off the beat grid (%.0f ms from beat %d): playback jumped"
                                 % (frame / RATE, 1000.0 * (frame - first - beat * BEAT) / RATE, beat))
        elif beats and beat <= beats[-1]:
            test.failures.append("beat %d sounded twice (at %.3f s)" % (beat, frame / RATE))
        else:
            beats.append(beat)
    silent = [b for b in range(beats[-1]) if b not in beats] if beats else []
    log("silent beats: %s (the change at %.3f s)" % (silent, state["changed"] / RATE))
    change_beat = (state["changed"] - first) / BEAT
    if not silent:
        test.failures.append("no beat fell silent: 5/4 never came into force")
    else:
        # The bar the change was made in plays whole in 4/4; 5/4 bars follow from its end.
        start = silent[0] - 4
        if start % 4 != 0 or start < change_beat - 0.5 or start > change_beat + 4:
            test.failures.append("5/4 began at beat %d, not at the first bar line after the change (beat %.1f)"
                                 % (start, change_beat))
        wanted = list(range(silent[0], beats[-1], 5))
        if silent != wanted:
            test.failures.append("silent beats %s, not every fifth from %d" % (silent, silent[0]))


def scenario(test):
    play_one_bar(test)
    save_and_reopen(test)
    first_start(test)
    signature_mid_bar(test)


if __name__ == "__main__":
    sys.exit(main(__doc__, scenario, TOTAL_TIME, run_class=Run))
