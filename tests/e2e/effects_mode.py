#!/usr/bin/env python3
"""Effects mode from the panel: opening it, its on/off key heard on a pad, a preset saved.

Starts the program in kit mode with the freak bus switched off (through the settings
document), whose delay bus keeps a user preset naming a plug-in that is not installed: the
LCD says so at start (read by OCR), and OK closes the note; the preset file stays as it was.
Records its JACK output and presses pad 1 twice (the factory kick sends to the
freak bus). Alt+click on the FREAK key opens the freak bus's effects mode: the LCD shows its
audition screen. Its On/Off soft key switches the bus on, and pad 1 then sounds different.
SAVE asks for a name for a copy of the blank preset; the typed name is saved on the user store
with F1. After Ctrl+Q the preset file is ~/Documents/Tandor/effects/freak/<name>.tnep and the
settings document names it as the freak bus's preset, with the bus on.

Run by CTest (labels gui, e2e); on its own:
    tests/e2e/effects_mode.py --program build/stage/bin/TandorVirazov \
        --resources desktop/resources --work /tmp/e2e-effects
"""

import os
import sys
import time
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from e2e_program import RATE, TOOLS, main, settings_document  # noqa: E402
from e2e_support import Failure, log, wait_until  # noqa: E402
from e2e_pads import PadRun  # noqa: E402

TOTAL_TIME = 240
FREAK_KEY = (929, 86, 75, 34)    # the FREAK bus key: x, y, width, height in the view
SAVE_KEY = (315, 329, 77, 34)
SOFT_KEY_X = [79, 193, 307, 421]  # the centres of F1 to F4 on the LCD
SOFT_KEY_Y = 228
PRESET_NAME = "Wobbly"
GAUGE_DRAG = ((49, 172), (49, 116))  # up the edit screen's first gauge, in LCD pixels
BLANK_RATE = 10.0                     # the vibrato's rate in the freak bus's blank preset
STEEL_BLUE = (77, 101, 134)      # the audition screen's routing panel
ROUTING_PANEL = (10, 188, 160, 14)  # a strip of it below the pattern box, in LCD pixels
COMPARED = int(0.4 * RATE)       # frames of each pad sound compared
# Switching the bus changes the sound by at least this share of its level, and by at least
# twice as much as pressing the pad again changes it (on a loaded machine a few per cent).
DIFFERENT = 0.2

FREAK_OFF = """\t\t<EffectPreset enabled="0">
\t\t\t<BusName>freak</BusName>
\t\t</EffectPreset>
"""

# A user preset of the delay bus naming a plug-in no machine has, and the settings naming it
# as the bus's preset.
MISSING_PLUGIN = "Gone Echo"
MISSING_PRESET = """<EffectPreset>
    <EffectBus>delay</EffectBus>
    <EffectList>
        <Effect>
            <Name>%s</Name>
            <Delay__ms_>250</Delay__ms_>
        </Effect>
    </EffectList>
</EffectPreset>
""" % MISSING_PLUGIN
DELAY_MISSING = """\t\t<EffectPreset enabled="0">
\t\t\t<BusName>delay</BusName>
\t\t\t<PresetFile>
\t\t\t\t<Filesystem>
\t\t\t\t\t<FilesystemId>e41c265f-4c7b-48dd-9c7a-4ee3f545403e</FilesystemId>
\t\t\t\t\t<FilesystemName>User</FilesystemName>
\t\t\t\t</Filesystem>
\t\t\t\t<FilePath>effects/delay/Gone.tnep</FilePath>
\t\t\t</PresetFile>
\t\t</EffectPreset>
"""


class Run(PadRun):
    """Pad 1 as heard, and the freak bus's effects mode."""

    def pad_sound(self, what):
        """Presses pad 1 once the output is quiet; returns the first COMPARED frames of its
        sound (levels), counted from its onset."""
        self.check_running("before pad 1 was pressed " + what)
        self.wait_for_decay(self.wav.frames() - 1)
        before, _, _ = self.press("mouse")
        onset = self.wait_for_onset(before, 5.0)
        if onset is None:
            raise Failure("pad 1 made no sound %s" % what)
        wait_until(lambda: self.wav.frames() >= onset + COMPARED, 10, "the pad's sound to be recorded", 0.05)
        self.wav.frames()
        sound = list(self.wav.levels[onset:onset + COMPARED])
        log("pad 1 %s: onset at %.3f s, peak %.3f" % (what, onset / RATE, max(sound)))
        return sound

    def click_soft_key(self, index):
        self.click_lcd(SOFT_KEY_X[index], SOFT_KEY_Y)
        time.sleep(0.3)

    def routing_panel_shown(self):
        x, y, width, height = ROUTING_PANEL
        area = self.screen(320 + x, 32 + y, width, height)
        near = sum(1 for p in area.pixels if max(abs(p[i] - STEEL_BLUE[i]) for i in range(3)) <= 40)
        return near / max(1, len(area.pixels))


def difference(a, b):
    """The mean difference of two sounds as a share of their mean level."""
    level = sum(a) + sum(b)
    return 2.0 * sum(abs(x - y) for x, y in zip(a, b)) / level if level > 0 else 0.0


def scenario(test):
    test.prepare_home(last_mode="Kit")
    with open(test.settings_path, "w") as f:
        f.write(settings_document("Kit").replace("\t</AFirmware>", FREAK_OFF + DELAY_MISSING + "\t</AFirmware>"))
    missing = os.path.join(test.user_store, "effects", "delay", "Gone.tnep")
    os.makedirs(os.path.dirname(missing))
    with open(missing, "w") as f:
        f.write(MISSING_PRESET)
    test.start_all(record=True)
    test.wait_for_mode("kit", timeout=60)

    # The delay bus's preset names a plug-in that is not installed: said on the LCD at start.
    text = test.wait_for_lcd_text(["plug-in " + MISSING_PLUGIN, "is not installed", "the delay bus"], timeout=20)
    log("the LCD at start reads: %s" % text)
    test.save_lcd("effects-missing-plugin.png")
    before = test.lcd()
    test.click_soft_key(3)  # OK
    test.wait_for_lcd_change(before, timeout=10, what="the note to close after OK")
    time.sleep(0.3)
    test.play_pad_by_mouse()

    first = test.pad_sound("with the freak bus off")
    again = test.pad_sound("with the freak bus off, again")
    same = difference(first, again)
    log("the same sound twice differs by %.3f" % same)

    before = test.lcd()
    test.click_view(FREAK_KEY[0] + FREAK_KEY[2] // 2, FREAK_KEY[1] + FREAK_KEY[3] // 2, modifiers=("alt",))
    test.wait_for_lcd_change(before, timeout=10, what="effects mode's screen after Alt+click on FREAK")
    time.sleep(0.5)
    shown = test.routing_panel_shown()
    log("the audition screen's routing panel covers %.0f%% of its strip" % (shown * 100))
    test.save_lcd("effects-audition.png")
    if shown < 0.8:
        test.failures.append("the LCD does not show the effects mode's audition screen")

    test.click_soft_key(3)  # On/Off
    switched = test.pad_sound("with the freak bus on")
    changed = difference(first, switched)
    log("the sound with the freak bus on differs by %.3f" % changed)
    if changed < DIFFERENT or changed < 2 * same:
        test.failures.append("switching the freak bus on did not change pad 1's sound (%.3f against %.3f)"
                             % (changed, same))

    # Edit: the first parameter's gauge dragged upward raises the vibrato's rate.
    before = test.lcd()
    test.click_soft_key(1)
    test.wait_for_lcd_change(before, timeout=10, what="the edit screen after its soft key")
    time.sleep(0.3)
    before = test.lcd()
    test.drag_lcd(GAUGE_DRAG[0], GAUGE_DRAG[1])
    test.wait_for_lcd_change(before, timeout=10, what="the first parameter's gauge to move")
    time.sleep(0.3)
    test.save_lcd("effects-edit.png")

    before = test.lcd()
    x, y, width, height = SAVE_KEY
    test.click_view(x + width // 2, y + height // 2)
    test.wait_for_lcd_change(before, timeout=10, what="the save screen")
    test.key("Home")
    test.key(*(["Delete"] * 24), pause=0.03)
    test.type_text(PRESET_NAME)
    time.sleep(0.3)
    test.save_lcd("effects-save.png")
    test.click_soft_key(0)  # the user store
    time.sleep(1.0)

    test.quit()
    test.stop_capture()
    with open(missing) as f:
        if f.read() != MISSING_PRESET:
            test.failures.append("the preset naming the missing plug-in was rewritten")
    path = os.path.join(test.user_store, "effects", "freak", PRESET_NAME + ".tnep")
    if not os.path.isfile(path):
        raise Failure("no preset file %s" % path)
    with open(path) as f:
        text = f.read()
    if "<EffectBus>freak</EffectBus>" not in text:
        test.failures.append("the saved preset does not name the freak bus:\n" + text)
    rate = ElementTree.fromstring(text).findtext("EffectList/Effect/Freq")
    log("the saved preset's vibrato rate: %s" % rate)
    if rate is None or float(rate) <= BLANK_RATE:
        test.failures.append("the saved preset does not hold the raised rate (%s)" % rate)
    root = test.settings_root()
    presets = [p for p in root.findall("AFirmware/EffectPreset") if p.findtext("BusName") == "freak"]
    if not presets:
        raise Failure("the settings document keeps no preset of the freak bus")
    files = [child.findtext("FilePath") for child in presets[0].iter("PresetFile")]
    log("the freak bus's preset in the settings: %s, enabled=%s" % (files, presets[0].get("enabled")))
    if files != ["effects/freak/%s.tnep" % PRESET_NAME]:
        test.failures.append("the settings document names %s as the freak bus's preset" % files)
    if presets[0].get("enabled") != "1":
        test.failures.append("the settings document keeps the freak bus off")


if __name__ == "__main__":
    sys.exit(main(__doc__, scenario, TOTAL_TIME, tools=TOOLS + ["tesseract"], run_class=Run))
