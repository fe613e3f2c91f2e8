#!/usr/bin/env python3
"""Volume mode from the panel, and its level kept across a restart.

Starts the real program in pattern mode, clicks the panel's Volume key and checks that the
volume overlay covers the LCD; presses the data-up key, which raises the selected level (the
input gain, 0 dB) by one decibel, and checks that its row changed; quits with Ctrl+Q and
checks the settings document's "SystemSettings" node holds the new gain; starts again on the
same home, opens volume mode and checks that the rows show what they showed before quitting.

Run by CTest (labels gui, e2e); on its own:
    tests/e2e/volume_mode.py --program build/stage/bin/TandorVirazov \
        --resources desktop/resources --work /tmp/e2e-volume
"""

import os
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from e2e_program import ProgramRun, main  # noqa: E402
from e2e_support import Failure, log  # noqa: E402

VOLUME_KEY = (837, 329, 75, 34)   # the panel's Volume key: x, y, width, height in the view
ROWS = (0, 29, 399, 177)          # the overlay's three rows in the LCD (the meter lies right of them)
GAIN_VALUE = (248, 29, 151, 59)   # the top row's value
ONE_DB_UP = 10 ** (1 / 20.0)      # the gain after one step from 0 dB
TOTAL_TIME = 240


def crop(lcd, area):
    """The pixels of an area given in LCD coordinates."""
    x0, y0, width, height = area
    return [lcd.pixels[y * lcd.width + x] for y in range(y0, y0 + height) for x in range(x0, x0 + width)]


def differing(a, b):
    return sum(1 for p, q in zip(a, b) if max(abs(p[i] - q[i]) for i in range(3)) > 24) / max(1, len(a))


class Run(ProgramRun):
    def open_volume_mode(self):
        before = self.lcd()
        self.click_view(VOLUME_KEY[0] + VOLUME_KEY[2] // 2, VOLUME_KEY[1] + VOLUME_KEY[3] // 2)
        # The overlay covers nearly the whole LCD.
        self.wait_for_lcd_change(before, timeout=10, what="the volume overlay", fraction=0.3)
        time.sleep(0.5)  # the rows and the meter settle
        return self.lcd()

    def saved_gain(self):
        node = self.settings_root().find("SystemSettings")
        if node is None or node.find("InputGain") is None:
            raise Failure("the settings document has no SystemSettings/InputGain")
        return float(node.find("InputGain").text)


def scenario(run):
    run.prepare_home(last_mode="Pattern")
    run.start_all()
    run.wait_for_mode("pattern")
    shown = run.open_volume_mode()
    run.save_lcd("volume-opened.png")
    rows_before = crop(shown, ROWS)

    run.key("Up")
    run.wait_for_lcd_change(shown, timeout=5, what="the input gain to change", fraction=0.001)
    time.sleep(0.3)
    changed = run.lcd()
    run.save_lcd("volume-changed.png")
    if differing(crop(shown, GAIN_VALUE), crop(changed, GAIN_VALUE)) < 0.01:
        run.failures.append("the selected level's value did not change")
    rows_after = crop(changed, ROWS)
    run.quit()

    gain = run.saved_gain()
    log("saved input gain: %.6f" % gain)
    if abs(gain - ONE_DB_UP) > 1e-3:
        run.failures.append("the saved input gain is %.6f, not %.6f (+1 dB)" % (gain, ONE_DB_UP))

    # The next start shows the level again.
    run.start_program()
    run.wait_for_window()
    run.wait_for_mode("pattern")
    again = run.open_volume_mode()
    run.save_lcd("volume-restarted.png")
    rows_again = crop(again, ROWS)
    if differing(rows_after, rows_again) > 0.01:
        run.failures.append("after a restart the volume rows differ from those before quitting (%.1f%%)"
                            % (100 * differing(rows_after, rows_again)))
    if differing(rows_before, rows_again) < 0.001:
        run.failures.append("after a restart the volume rows show the old level")
    run.quit()


if __name__ == "__main__":
    sys.exit(main(__doc__, scenario, total_time=TOTAL_TIME, run_class=Run))
