#!/usr/bin/env python3
"""Autochop from sample mode: a WAV of four bursts chopped into a kit.

Puts a WAV of four short bursts into the user store and starts the program in sample mode.
The Browse soft key (F4) opens the sample browser; its store selector is stepped until the
header shows the user store, which lists the bursts' file alone; Edit (F2) opens it. The edit
screen's Autochop soft key opens the autochop dialog, whose waveform shows a
marker at each burst (the LCD's waveform area gains marker columns). OK asks for the kit's
name; the typed name is saved on the user store. The kit file
~/Documents/Tandor/drumkits/<name>.tndk then holds four chops whose starts lie within 512
frames of the bursts.

Run by CTest (labels gui, e2e); on its own:
    tests/e2e/autochop.py --program build/stage/bin/TandorVirazov \
        --resources desktop/resources --work /tmp/e2e-autochop
"""

import os
import re
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from e2e_program import LCD, ProgramRun, main  # noqa: E402
from e2e_support import log, wait_until  # noqa: E402
from e2e_samples import edit_user_sample, put_user_sample, soft_key  # noqa: E402
from e2e_wav import bursts, match_onsets  # noqa: E402

TOTAL_TIME = 200
SAMPLE_NAME = "E2EBursts"
KIT_NAME = "E2EChops"
BURSTS = [4410, 26460, 48510, 70560]   # the bursts' first frames
FRAMES = 92610
TOLERANCE = 512
NEXT_PAGE = (489, 223)                 # the LCD's next-page arrow
USER_STORE_KEY = 0                     # the first store on the name screen
WAVEFORM = (2, 60, 496, 144)           # the dialog's waveform, in LCD pixels


class Run(ProgramRun):
    def soft_key(self, index):
        soft_key(self, index)

    def waveform(self):
        x, y, width, height = WAVEFORM
        return self.screen(LCD[0] + x, LCD[1] + y, width, height)

    def marker_columns(self, image):
        """Columns of the waveform that hold a run of pixels unlike the column's neighbours
        two to the side (a vertical marker line stands out where the waveform is flat)."""
        width, height = image.width, image.height
        pixels = image.pixels
        columns = []
        for x in range(2, width - 2):
            differ = 0
            for y in range(0, height, 2):
                p, left, right = pixels[y * width + x], pixels[y * width + x - 2], pixels[y * width + x + 2]
                if max(abs(p[i] - left[i]) for i in range(3)) > 40 and max(abs(p[i] - right[i]) for i in range(3)) > 40:
                    differ += 1
            if differ > height // 6:
                columns.append(x)
        groups = []
        for x in columns:
            if groups and x - groups[-1][-1] <= 2:
                groups[-1].append(x)
            else:
                groups.append([x])
        return [g[0] for g in groups]

    def open_autochop(self):
        """The edit screen's second page holds Autochop on F4; the dialog finds the beats in
        the background and marks them."""
        before = self.lcd()
        self.click_lcd(*NEXT_PAGE)
        self.wait_for_lcd_change(before, what="the edit screen's second page")
        time.sleep(0.4)
        before = self.lcd()
        self.soft_key(3)
        self.wait_for_lcd_change(before, what="the autochop dialog")

        def four_markers():
            found = self.marker_columns(self.waveform())
            return found if len(found) == len(BURSTS) else None

        try:
            columns = wait_until(four_markers, 10, "four markers in the waveform", 0.3)
        finally:
            self.save_lcd("autochop-dialog.png")
        log("marker columns: %s" % columns)
        return columns


def kit_chop_starts(path):
    """The chops' start frames from the kit file's layers, in file order."""
    with open(path, "r", errors="replace") as f:
        text = f.read()
    return [int(v) for v in re.findall(r"<sampleStartFrame>\s*(\d+)\s*</sampleStartFrame>", text)]


def scenario(test):
    test.prepare_home(last_mode="Sample")
    put_user_sample(test, SAMPLE_NAME, [bursts(BURSTS, FRAMES)])
    test.start_all()
    test.wait_for_mode("sample")
    time.sleep(1.0)
    edit_user_sample(test)
    columns = test.open_autochop()
    # The markers lie in order at the bursts' places across the waveform.
    for column, burst in zip(columns, BURSTS):
        expected = WAVEFORM[2] * burst / FRAMES
        if abs(column - expected) > 8:
            test.failures.append("a marker at column %d, the burst at %d is at column %.0f" % (column, burst, expected))
    before = test.lcd()
    test.soft_key(3)  # OK
    test.wait_for_lcd_change(before, what="the kit's name screen")
    test.focus()
    test.key("Home")
    test.key(*(["Delete"] * 40), pause=0.02)
    test.type_text(KIT_NAME)
    time.sleep(0.3)
    test.save_lcd("autochop-kit-name.png")
    test.soft_key(USER_STORE_KEY)
    kit = os.path.join(test.user_store, "drumkits", KIT_NAME + ".tndk")
    wait_until(lambda: os.path.exists(kit) or None, 10, "the kit file %s" % kit, 0.2)
    time.sleep(0.5)
    starts = kit_chop_starts(kit)
    log("chop starts in the kit: %s" % starts)
    # The first chop runs from the sample's start to the first beat; the others start at the
    # beats, each just after its burst's first frame.
    chops = [s for s in starts if s > 0][:len(BURSTS)]
    test.failures.extend(match_onsets(chops, BURSTS, TOLERANCE))
    test.quit()


def after_failure(test):
    if test.origin is not None and test.program is not None and test.program.poll() is None:
        log("LCD at the failure: %s" % test.save_lcd("autochop-failure.png"))


if __name__ == "__main__":
    sys.exit(main(__doc__, scenario, TOTAL_TIME, run_class=Run, after=after_failure))
