#!/usr/bin/env python3
"""Checks that every #include "..." in the source folders points down the layer order,
and between the floors inside a top folder only the ways the table allows.

Run from anywhere: check_layering.py [--root DIR]. Prints one line per include against the
order, "file:line: includes path (layer may not include layer)", and exits 1 when there is one.
"""
import argparse
import os
import re
import sys

# The allowed directions. A file belongs to the floor with the longest prefix matching its
# path (a floor may be a folder or a single file); it may include files of its own floor and
# of the floors listed, where naming a floor names the floors inside it too. Includes that
# name no floor here (system headers, generated files, test support) are not checked.
BELOW_ENGINE = ["base", "platform"]
BELOW_FIRMWARE = ["engine"] + BELOW_ENGINE
# The system settings are read by every firmware floor from MIDI and the stores up.
SETTINGS = "firmware/modes/system/ASystemSettings.h"
# The firmware's floors, bottom up: the events (with the registry of installed objects) and
# the LEDs; the LCD; MIDI and the stores; the mode framework; the modes; the firmware object
# on top. A floor includes its own files and the floors below it; nothing below the firmware
# object includes it: they reach it through what it installs.
EVENTS = "firmware/core/events"
FIRMWARE_BOTTOM = [EVENTS, "firmware/leds"] + BELOW_FIRMWARE
LCD_AND_BELOW = ["firmware/lcd"] + FIRMWARE_BOTTOM
# What every mode stands on.
MODE_FLOORS = ["firmware/core/framework", "firmware/midi", "firmware/storage", SETTINGS] + LCD_AND_BELOW
# What two modes share.
MODEL = "firmware/modes/model"

ALLOWED = {
    "platform": [],
    "base": ["platform"],

    # The engine's object, model, sampler, drivers and effects call each other; only the
    # facade stands above them, and they reach the firmware only through its host interface.
    "engine": ["engine/core/facade/AEngineHost.h"] + BELOW_ENGINE,
    "engine/core/facade": ["engine"] + BELOW_ENGINE,
    "engine/core/facade/AEngineHost.h": ["engine/core/engine"] + BELOW_ENGINE,

    # Firmware files outside the floors below.
    "firmware": BELOW_FIRMWARE,
    # The assembly room: the firmware object builds the display, the ports, the stores and
    # every mode, and switches among the modes.
    "firmware/core/firmware": ["firmware"] + BELOW_FIRMWARE,
    EVENTS: BELOW_FIRMWARE,
    "firmware/leds": [EVENTS] + BELOW_FIRMWARE,
    "firmware/lcd/display": [EVENTS] + BELOW_FIRMWARE,
    "firmware/lcd": ["firmware/lcd/display"] + FIRMWARE_BOTTOM,
    "firmware/midi": [SETTINGS] + LCD_AND_BELOW,
    "firmware/storage": [SETTINGS] + LCD_AND_BELOW,
    # The mode framework stands above the LCD, MIDI and the stores: a mode controller is a
    # screen handler, and the editable-object controller saves through the store's screens.
    "firmware/core/framework": ["firmware/midi", "firmware/storage", SETTINGS] + LCD_AND_BELOW,
    # What two modes share: the kit, pattern and song models and files, the notes kit and
    # pattern mode play through, autochop and the wave display, and what one mode hands another.
    MODEL: MODE_FLOORS,
    # The modes are siblings: none includes another; one opens another through mode switching
    # or the mode factories, and hands it what it needs through the model floor or the framework.
    "firmware/modes/effects": MODE_FLOORS + [MODEL],
    "firmware/modes/kit": MODE_FLOORS + [MODEL],
    "firmware/modes/pattern": MODE_FLOORS + [MODEL],
    "firmware/modes/sample": MODE_FLOORS + [MODEL],
    "firmware/modes/song": MODE_FLOORS + [MODEL],
    "firmware/modes/system": MODE_FLOORS + [MODEL],
    SETTINGS: [EVENTS] + BELOW_FIRMWARE,

    # The desktop reaches the engine through its facade only.
    "desktop": ["firmware", "engine/core/facade"] + BELOW_ENGINE,
    "plugins": [],
    "data/generator": ["platform"],
}

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".mm")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(path):
    best = None
    for layer in ALLOWED:
        if path == layer or path.startswith(layer + "/"):
            if best is None or len(layer) > len(best):
                best = layer
    return best


def within(path, floor):
    return path == floor or path.startswith(floor + "/")


def may_include(source_layer, target_layer, target):
    if source_layer == target_layer:
        return True
    return any(within(target, floor) for floor in ALLOWED[source_layer])


def check(root):
    problems = []
    tops = sorted({layer.split("/")[0] for layer in ALLOWED})
    for top in tops:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                full = os.path.join(folder, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                source_layer = layer_of(rel)
                if source_layer is None:
                    continue
                with open(full, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = match.group(1)
                        if os.path.exists(os.path.join(folder, target)):
                            target = os.path.relpath(os.path.join(folder, target), root).replace(os.sep, "/")
                        target_layer = layer_of(target)
                        if target_layer is None or may_include(source_layer, target_layer, target):
                            continue
                        problems.append("%s:%d: includes %s (%s may not include %s)"
                                        % (rel, number, match.group(1), source_layer, target_layer))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "..")))
    args = parser.parse_args()
    problems = check(args.root)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
