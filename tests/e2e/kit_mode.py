#!/usr/bin/env python3
"""Kit mode from outside: a pad's values stepped with the arrow keys and saved, and a kit whose
sample cannot be read.

1. A writable copy of a factory kit is the last kit. Pad key "a" selects pad 1, Ctrl+E edits it
   and Tab ×5 walks the cursor to Volume: Up ×8 and Down ×3 raise the first layer's gain by five
   steps of the range (5 × 5/127 after Ctrl+S in the file), Shift+Up ×2 by two more; one more Tab
   reaches Pan, and Up ×3 move its right side three steps of its range (3/140). Tab is the
   panel's cursor key: it never takes the keyboard focus elsewhere in the window, where an arrow
   key would move something else (the file tree's selection).
2. The last kit's first pad names a sample in the user store that holds text, not sound: as kit
   mode starts, the LCD says "1 sample of Broken could not be read: Noise.wav" (read by
   tesseract), and the kit file is as it was; OK closes the message.

Run by CTest (labels gui, e2e); on its own:
    tests/e2e/kit_mode.py --program build/stage/bin/TandorVirazov \\
        --resources desktop/resources --work /tmp/e2e-kit
"""

import os
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from e2e_kits import first_layer, last_kit_node, name_user_sample, place_writable_copy  # noqa: E402
from e2e_program import TOOLS, main  # noqa: E402
from e2e_samples import soft_key  # noqa: E402
from e2e_support import Failure, log, wait_until  # noqa: E402

TOTAL_TIME = 210
GAIN_STEP = 5.0 / 127        # one step of Volume (0..127 over a gain of 0..5)
PAN_STEP = 1.0 / 140         # one step of Pan (L70..R70)
TOLERANCE = 1e-4             # the file keeps six significant digits


def save_and_read(test, path, what):
    """Ctrl+S, then the first layer of pad 1 as the file holds it once it was written again.
    Returns when the edit screen shows again: keys are not taken while the LCD says that the
    kit was saved."""
    written = os.stat(path).st_mtime_ns
    before = test.lcd()
    test.key("ctrl+s")
    try:
        wait_until(lambda: os.stat(path).st_mtime_ns != written, 10, "the kit to be saved", 0.1)
    except Failure:
        raise Failure("Ctrl+S did not save the kit %s" % what)
    time.sleep(0.3)
    wait_until(lambda: test.lcd_changes(before) < 0.002, 10, "the edit screen after the save message", 0.1)
    layer = first_layer(path)
    log("%s: gain %s, pan_R %s" % (what, layer.get("gain"), layer.get("pan_R")))
    return layer


def expect(test, layer, field, wanted, what):
    value = float(layer.get(field, "nan"))
    if not abs(value - wanted) <= TOLERANCE:
        test.failures.append("%s: the saved %s is %s, not %.5f" % (what, field, layer.get(field), wanted))


def stepped_values(test):
    test.prepare_home(last_mode="Kit", nodes=last_kit_node("drumkits/Studio.tndk"))
    path = place_writable_copy(test, "Acoustic Studio", "Studio")
    start = first_layer(path)
    gain, pan = float(start["gain"]), float(start["pan_R"])
    test.start_all()
    test.wait_for_mode("kit", timeout=60)
    time.sleep(1.5)  # the kit loads
    test.key("a")
    test.key("ctrl+e")
    time.sleep(0.5)
    test.key(*(["Tab"] * 5))
    test.key(*(["Up"] * 8 + ["Down"] * 3))
    test.save_lcd("kit-volume.png")
    layer = save_and_read(test, path, "after Up x8 and Down x3 on Volume")
    expect(test, layer, "gain", gain + 5 * GAIN_STEP, "Up x8 and Down x3 on Volume")
    test.key("shift+Up", "shift+Up")
    layer = save_and_read(test, path, "after Shift+Up x2 on Volume")
    expect(test, layer, "gain", gain + 7 * GAIN_STEP, "Shift+Up x2 on Volume")
    test.key("Tab")
    test.key("Up", "Up", "Up")
    test.save_lcd("kit-pan.png")
    layer = save_and_read(test, path, "after Tab and Up x3 on Pan")
    expect(test, layer, "pan_R", pan + 3 * PAN_STEP, "Up x3 on Pan")
    expect(test, layer, "gain", gain + 7 * GAIN_STEP, "Up x3 on Pan")
    test.quit()


def unreadable_sample(test):
    test.prepare_home(last_mode="Kit", nodes=last_kit_node("drumkits/Broken.tndk"))
    path = place_writable_copy(test, "Acoustic Studio", "Broken")
    name_user_sample(path, "samples/Noise.wav")
    os.makedirs(os.path.join(test.user_store, "samples"), exist_ok=True)
    with open(os.path.join(test.user_store, "samples", "Noise.wav"), "w") as f:
        f.write("These are not the sounds you are looking for.\n")
    with open(path, "rb") as f:
        written = f.read()
    test.start_all()
    test.wait_for_mode("kit", timeout=60)
    wanted = "1 sample of Broken could not be read: Noise.wav"
    try:
        text = test.wait_for_lcd_text([wanted], timeout=30)
    except Failure:
        test.save_lcd("kit-unreadable.png")
        raise
    log("the LCD reads: %s" % text)
    test.save_lcd("kit-unreadable.png")
    with open(path, "rb") as f:
        if f.read() != written:
            test.failures.append("loading the kit rewrote its file")
    before = test.lcd()
    soft_key(test, 3)  # OK
    test.wait_for_lcd_change(before, what="OK to close the message")
    test.quit()


def scenario(test):
    stepped_values(test)
    unreadable_sample(test)


if __name__ == "__main__":
    sys.exit(main(__doc__, scenario, TOTAL_TIME, tools=TOOLS + ["tesseract"]))
