#!/usr/bin/env python3
"""Sample mode from the keyboard and the LCD: a factory sample copied under a typed name,
reversed, and saved.

Starts the program in sample mode, steps to the first sample of the next group (a factory
sample) with the Up arrow, names a copy of it with the "File" soft key and a typed name, reverses the copy with the edit screen's
"Reverse" soft key and saves it with Ctrl+S. Checks that the user store holds the named WAV,
that its frames are the factory sample's in reverse order, that the factory sample is
unchanged, and that the LCD showed the change.

Run by CTest (labels gui, e2e); on its own:
    tests/e2e/sample_edit.py --program build/stage/bin/TandorVirazov \
        --resources desktop/resources --work /tmp/e2e-sample
"""

import glob
import os
import sys
import time
import wave

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from e2e_program import ProgramRun, main  # noqa: E402
from e2e_support import Failure, log, wait_until  # noqa: E402

TOTAL_TIME = 200
NAME = "E2EReversed"
# Soft keys along the LCD's bottom edge: centres of F1 to F4 in LCD coordinates.
SOFT_KEYS = [(62, 210), (187, 210), (312, 210), (437, 210)]
USER_STORE_KEY = 0           # the first store on the name screen: the user store


def read_frames(path):
    """The WAV's frames as tuples of 16-bit values, one per channel."""
    with wave.open(path, "rb") as w:
        channels, width, count = w.getnchannels(), w.getsampwidth(), w.getnframes()
        data = w.readframes(count)
    if width != 2:
        raise Failure("%s holds %d-byte samples, not 16-bit ones" % (path, width))
    values = [int.from_bytes(data[i:i + 2], "little", signed=True) for i in range(0, len(data), 2)]
    return [tuple(values[i:i + channels]) for i in range(0, len(values), channels)]


class Run(ProgramRun):
    def soft_key(self, index):
        self.click_lcd(*SOFT_KEYS[index])
        time.sleep(0.3)

    def named_files(self):
        return glob.glob(os.path.join(self.user_store, "samples", "**", NAME + ".wav"), recursive=True)

    def next_group(self):
        """The category is selected at the start: the Up arrow moves to the next group's first
        sample (the list starts with the silent new-sample placeholder)."""
        before = self.lcd()
        self.key("Up")
        self.wait_for_lcd_change(before, what="the next group's sample")
        time.sleep(0.5)

    def name_a_copy(self):
        before = self.lcd()
        self.soft_key(0)  # "File": a factory sample is named as a copy
        self.wait_for_lcd_change(before, what="the name screen")
        self.focus()
        self.key("Home")
        self.key(*(["Delete"] * 40), pause=0.02)
        self.type_text(NAME)
        time.sleep(0.3)
        self.save_lcd("sample-name-screen.png")
        self.soft_key(USER_STORE_KEY)
        files = wait_until(lambda: self.named_files() or None, 10, "the named copy in the user store", 0.2)
        log("copy written: %s" % files[0])
        return files[0]

    def reverse(self, path, original):
        time.sleep(1.5)  # the save message closes after a second
        self.key("ctrl+e")
        time.sleep(0.5)
        before = self.lcd()
        self.soft_key(1)  # "Reverse"
        wait_until(lambda: read_frames(path) != original or None, 10, "the reversed file", 0.2)
        changed = self.lcd_changes(before)
        log("LCD pixels changed by the reverse: %.3f" % changed)
        if changed < 0.002:
            self.failures.append("the LCD did not show the reversed waveform")
        self.save_lcd("sample-edit-reversed.png")


def factory_contents(test):
    """Every factory sample's bytes, by path."""
    folder = os.path.join(os.path.dirname(os.path.abspath(test.args.program)), "..", "share", "tandor", "data",
                          "samples")
    contents = {}
    for path in glob.glob(os.path.join(folder, "**", "*.wav"), recursive=True):
        with open(path, "rb") as f:
            contents[path] = f.read()
    return contents


def scenario(test):
    factory_before = factory_contents(test)
    test.prepare_home(last_mode="Sample")
    test.start_all()
    test.wait_for_mode("sample")
    time.sleep(1.0)
    test.next_group()
    path = test.name_a_copy()
    original = read_frames(path)
    if len(original) < 100 or len(set(original)) < 2:
        raise Failure("the copy holds no sound to reverse (%d frames)" % len(original))
    test.reverse(path, original)
    test.key("ctrl+s")
    time.sleep(1.5)
    edited = read_frames(path)
    if edited != list(reversed(original)):
        differ = sum(1 for a, b in zip(edited, reversed(original)) if a != b)
        test.failures.append("the saved sample is not the copy reversed (%d of %d frames differ)"
                             % (differ, len(original)))
    if factory_contents(test) != factory_before:
        test.failures.append("a factory sample changed")
    test.quit()


def after_failure(test):
    # What the LCD shows tells where the flow stopped.
    if test.origin is not None and test.program is not None and test.program.poll() is None:
        log("LCD at the failure: %s" % test.save_lcd("sample-failure.png"))


if __name__ == "__main__":
    sys.exit(main(__doc__, scenario, TOTAL_TIME, run_class=Run, after=after_failure))
