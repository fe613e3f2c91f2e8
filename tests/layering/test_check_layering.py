#!/usr/bin/env python3
"""The layering check reports exactly the wrong includes of its fixture tree: upward between
top folders, up between the firmware's floors, into the firmware object from a floor below it,
and past the engine's facade."""
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
result = subprocess.run([sys.executable, os.path.join(here, "check_layering.py"), "--root", os.path.join(here, "fixture")],
                        stdout=subprocess.PIPE, universal_newlines=True)
expected = ["base/words/Word.h:4: includes engine/parts/Part.h (base may not include engine)",
            "desktop/shell/View.cpp:3: includes engine/parts/Part.h (desktop may not include engine)",
            "firmware/lcd/Panel.h:4: includes firmware/core/firmware/AFirmware.h"
            " (firmware/lcd may not include firmware/core/firmware)",
            "firmware/lcd/Panel.h:5: includes firmware/core/framework/Mode.h"
            " (firmware/lcd may not include firmware/core/framework)",
            "firmware/lcd/Panel.h:6: includes firmware/modes/kit/Kit.h (firmware/lcd may not include firmware/modes/kit)",
            # A mode may stand on the model floor, not on a sibling mode.
            "firmware/modes/song/Song.h:4: includes firmware/modes/pattern/PatternMode.h "
            "(firmware/modes/song may not include firmware/modes/pattern)"]
lines = result.stdout.splitlines()
if result.returncode != 1 or lines != expected:
    print("exit status %d, output:" % result.returncode)
    print(result.stdout)
    print("expected exit status 1 and:")
    print("\n".join(expected))
    sys.exit(1)
