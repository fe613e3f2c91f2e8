#!/usr/bin/env python3
"""The desktop settings window from the panel's system button.

Starts the real program in pattern mode with a settings document whose "SystemSettings" node
holds a PPQ of 480; clicks the panel's system button and finds the "SystemSettings" window
(no bigger a panel than the settings need, and on top of the program's window); presses
Escape in it and checks that it closes and that the settings document was written with every
setting, the PPQ kept and the firmware's node untouched; then a second click opens a new
window, and the program still quits cleanly.

Then the devices: ALSA's default device (it plays and records nothing) comes before JACK's
"system", and the saved input and output are "default". Choosing the output "system" moves
the output to JACK; ALSA's input cannot record beside it, so JACK's input records instead: the
program's JACK input ports come up, the LCD shows a note, and the settings document (written
when the window closes) names "system" for both. The next start opens them without the
"Initialization Errors" alert.

Run by CTest (labels gui, e2e); on its own:
    tests/e2e/settings_window.py --program build/stage/bin/TandorVirazov \
        --resources desktop/resources --work /tmp/e2e-settings
"""

import os
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from e2e_program import ALSA_NULL_DEFAULT, WINDOW_TITLE, ProgramRun, main  # noqa: E402
from e2e_settings import choose_in_list, escape_in, open_settings, settings_windows, window_size  # noqa: E402
from e2e_support import Failure, log, run as run_tool, wait_until  # noqa: E402

NODES = "\t<SystemSettings>\n\t\t<Ppq>480</Ppq>\n\t</SystemSettings>\n"
DEFAULT_DEVICES = ("\t<SystemSettings>\n\t\t<AudioInputDevice>default</AudioInputDevice>\n"
                   "\t\t<AudioOutputDevice>default</AudioOutputDevice>\n\t</SystemSettings>\n")
AUDIO_OUTPUT_BOX = (160, 44, 144, 16)  # in the settings view: x, y, width, height
ALERT_TITLE = "Initialization Errors"
TOTAL_TIME = 260


class Run(ProgramRun):
    def settings_windows(self):
        return settings_windows(self)

    def open_settings(self):
        return open_settings(self)

    def size_of(self, window):
        return window_size(self, window)

    def escape_in(self, window):
        escape_in(self, window)

    def input_ports(self):
        return sorted(p for p in self.jack_ports() if not p.startswith("system:") and ":in" in p)

    def shown(self, title):
        code, out = run_tool(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title], self.env, 5)
        return code == 0 and bool(out.split())

    def alert_shown(self):
        return self.shown(ALERT_TITLE)

    def main_window_shown(self):
        return self.shown(WINDOW_TITLE)


def scenario(run):
    run.prepare_home(last_mode="Pattern", nodes=NODES)
    run.start_all()
    run.wait_for_mode("pattern")
    before = os.path.getmtime(run.settings_path)

    window = run.open_settings()
    width, height = run.size_of(window)
    log("settings window %s: %d x %d" % (window, width, height))
    if width < 320 or height < 520 or width > 420 or height > 640:
        run.failures.append("the settings window is %d x %d, not the full view's 320 x 520 and a frame"
                            % (width, height))
    time.sleep(0.5)
    run.escape_in(window)
    wait_until(lambda: not run.settings_windows(), 10, "Escape to close the settings window", 0.2)
    run.check_running("after the settings window closed")

    root = run.settings_root()
    node = root.find("SystemSettings")
    if os.path.getmtime(run.settings_path) == before or node is None or node.find("BufferSize") is None:
        raise Failure("closing the settings window did not write the settings document")
    if node.find("Ppq") is None or node.find("Ppq").text != "480":
        run.failures.append("the PPQ of the settings document was not kept")
    mode = root.find("AFirmware/LastMode")
    if mode is None or mode.text != "Pattern":
        run.failures.append("the firmware's node of the settings document was not kept")

    # Each click opens a window of its own.
    again = run.open_settings()
    run.escape_in(again)
    wait_until(lambda: not run.settings_windows(), 10, "the second settings window to close", 0.2)
    run.quit()

    output_to_jack(run)


def output_to_jack(run):
    """The output chosen as "system" while the saved input is ALSA's "default"."""
    log("devices: ALSA's default device first, the output chosen as JACK's system")
    run.prepare_home(last_mode="Pattern", nodes=DEFAULT_DEVICES, alsa=ALSA_NULL_DEFAULT)
    run.start_program(on_jack=False)
    run.wait_for_window()
    run.wait_for_mode("pattern", 30)
    if run.program_ports():
        raise Failure("the program plays on JACK although ALSA's default device comes first")
    time.sleep(0.5)
    before = run.lcd()
    window = run.open_settings()
    time.sleep(0.5)
    choose_in_list(run, window, AUDIO_OUTPUT_BOX, 1)  # "default", "system", "none"
    wait_until(lambda: len(run.program_ports()) >= 2, 20, "the program's output on JACK", 0.2)
    try:
        wait_until(lambda: run.input_ports(), 10, "the program's input on JACK", 0.2)
    except Failure:
        run.failures.append("the input stopped when the output moved to JACK: %s" % " ".join(run.jack_ports()))
    time.sleep(0.5)
    run.save_lcd("device-boxes.png")  # the window over the LCD: its lists show what runs
    run.escape_in(window)
    wait_until(lambda: not run.settings_windows(), 10, "the settings window to close", 0.2)
    try:
        # The note's box covers most of the LCD.
        run.wait_for_lcd_change(before, 5, "the LCD to show what happened to the input", 0.3)
    except Failure as failure:
        run.failures.append(str(failure))
    run.save_lcd("device-note.png")
    node = run.settings_root().find("SystemSettings")
    saved = {key: node.findtext(key) if node is not None else None for key in ("AudioInputDevice", "AudioOutputDevice")}
    log("saved devices: %s" % saved)
    if saved != {"AudioInputDevice": "system", "AudioOutputDevice": "system"}:
        run.failures.append("the settings do not name the devices that run: %s" % saved)
    run.quit()

    # The next start opens what ran, without a word.
    run.start_program(on_jack=False)

    def window_or_alert():
        run.check_running("at its next start")
        if run.alert_shown():
            return "alert"
        return "window" if run.main_window_shown() else None

    if wait_until(window_or_alert, 60, "the program's window", 0.2) == "alert":
        raise Failure("the next start showed the \"%s\" alert" % ALERT_TITLE)
    run.wait_for_window()
    wait_until(lambda: len(run.program_ports()) >= 2, 20, "the program's output on JACK", 0.2)
    if not run.input_ports():
        run.failures.append("the next start records from no JACK input")
    run.quit()


if __name__ == "__main__":
    sys.exit(main(__doc__, scenario, total_time=TOTAL_TIME, run_class=Run))
