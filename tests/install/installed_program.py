#!/usr/bin/env python3
"""The program installed with `cmake --install` into a temporary prefix, and started there.

Installs the build (TANDOR_BUILD_DIR) into a fresh prefix in the work folder and checks the
layout: the program in bin/, the factory store with its kits, sounds, demo patterns, songs and
presets in share/tandor/data, the plug-ins we ship in lib/tandor/ladspa (not writable by group
or others), the freedesktop entry and its icon. Then starts the installed program in kit mode
under a virtual display on a JACK server and presses pad 1: the kit it plays comes from the
installed store, and its error output names no missing plug-in of ours.

Run by CTest (label gui); on its own:
    TANDOR_BUILD_DIR=build tests/install/installed_program.py \
        --program build/stage/bin/TandorVirazov --resources desktop/resources --work /tmp/install
"""

import os
import shutil
import stat
import struct
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from e2e_pads import PadRun  # noqa: E402
from e2e_program import main  # noqa: E402
from e2e_support import Failure, log  # noqa: E402

TOTAL_TIME = 240
DESKTOP_ENTRY = "share/applications/tandor-virazov.desktop"
ICON = "share/icons/hicolor/256x256/apps/tandor-virazov.png"
SHIPPED_PLUGINS = ["foo_limiter.so"]
# What the installed store must hold: our own files and the sounds synthesised at build time.
STORE_FILES = ["fsid.xml", "click.wav", "emptySample.wav", "drumkits/Acoustic Studio.tndk",
               "patterns/NewPattern.tnpt", "patterns/Grooves/Studio Backbeat.tnpt",
               "songs/Demos/Factory Tour.tnsn", "effects/delay/Eighth Echo.tnep"]


def install(prefix):
    build = os.environ.get("TANDOR_BUILD_DIR")
    if not build:
        raise Failure("TANDOR_BUILD_DIR names no build to install")
    shutil.rmtree(prefix, ignore_errors=True)
    cmake = os.environ.get("TANDOR_CMAKE", "cmake")
    done = subprocess.run([cmake, "--install", build, "--prefix", prefix], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, timeout=120)
    if done.returncode != 0:
        raise Failure("cmake --install failed:\n" + done.stdout[-2000:])
    log("installed into %s" % prefix)


def check_layout(test, prefix):
    program = os.path.join(prefix, "bin", "TandorVirazov")
    if not os.access(program, os.X_OK):
        raise Failure("no program at bin/TandorVirazov")
    store = os.path.join(prefix, "share", "tandor", "data")
    for name in STORE_FILES:
        if not os.path.isfile(os.path.join(store, name)):
            test.failures.append("the installed store lacks %s" % name)
    samples = [f for _, _, files in os.walk(os.path.join(store, "samples")) for f in files if f.endswith(".wav")]
    if len(samples) < 16:
        test.failures.append("the installed store holds %d samples" % len(samples))
    for name in SHIPPED_PLUGINS:
        path = os.path.join(prefix, "lib", "tandor", "ladspa", name)
        if not os.path.isfile(path):
            test.failures.append("no plug-in lib/tandor/ladspa/%s" % name)
        elif os.stat(path).st_mode & (stat.S_IWGRP | stat.S_IWOTH):
            test.failures.append("lib/tandor/ladspa/%s is writable by group or others" % name)
    check_desktop_entry(test, prefix)
    return program


def check_desktop_entry(test, prefix):
    path = os.path.join(prefix, DESKTOP_ENTRY)
    if not os.path.isfile(path):
        test.failures.append("no desktop entry %s" % DESKTOP_ENTRY)
        return
    with open(path) as f:
        lines = [line.strip() for line in f if line.strip() and not line.startswith("#")]
    if not lines or lines[0] != "[Desktop Entry]":
        test.failures.append("the desktop entry does not begin with [Desktop Entry]")
    entry = dict(line.split("=", 1) for line in lines[1:] if "=" in line)
    for key, value in (("Type", "Application"), ("Name", "Tandor Virazov"), ("Exec", "TandorVirazov"),
                       ("Icon", "tandor-virazov"), ("Terminal", "false")):
        if entry.get(key) != value:
            test.failures.append("the desktop entry's %s is %r, not %r" % (key, entry.get(key), value))
    if "Audio" not in entry.get("Categories", "").split(";"):
        test.failures.append("the desktop entry is not in the Audio category")
    icon = os.path.join(prefix, ICON)
    if not os.path.isfile(icon):
        test.failures.append("no icon %s" % ICON)
        return
    with open(icon, "rb") as f:
        header = f.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n" or struct.unpack(">II", header[16:24]) != (256, 256):
        test.failures.append("the icon is not a 256 x 256 PNG")


def scenario(test):
    prefix = os.path.join(test.work, "prefix")
    install(prefix)
    test.args.program = check_layout(test, prefix)
    test.prepare_home(last_mode="Kit")
    test.start_all(record=True)
    test.wait_for_mode("kit")
    test.play_pad_by_mouse()
    took = test.quit()
    log("exit after Ctrl+Q: %.2f s" % took)
    test.stop_capture()
    with open(os.path.join(test.work, test.log_name + ".err"), errors="replace") as f:
        errors = f.read()
    for name in SHIPPED_PLUGINS:
        label = name[:-len(".so")]
        if label in errors:
            test.failures.append("the installed program did not load its own %s:\n%s" % (label, errors[-1500:]))


if __name__ == "__main__":
    sys.exit(main(__doc__, scenario, TOTAL_TIME, run_class=PadRun))
