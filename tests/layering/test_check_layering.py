#!/usr/bin/env python3
"""The layering check reports the one upward include of its fixture tree, and nothing else."""
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
result = subprocess.run([sys.executable, os.path.join(here, "check_layering.py"), "--root", os.path.join(here, "fixture")],
                        stdout=subprocess.PIPE, universal_newlines=True)
expected = ["base/words/Word.h:4: includes engine/parts/Part.h (base may not include engine)"]
lines = result.stdout.splitlines()
if result.returncode != 1 or lines != expected:
    print("exit status %d, output:" % result.returncode)
    print(result.stdout)
    print("expected exit status 1 and:")
    print("\n".join(expected))
    sys.exit(1)
