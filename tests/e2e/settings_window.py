#!/usr/bin/env python3
"""The desktop settings window from the panel's system button.

Starts the real program in pattern mode with a settings document whose "SystemSettings" node
holds a PPQ of 480; clicks the panel's system button and finds the "SystemSettings" window
(no bigger a panel than the settings need, and on top of the program's window); presses
Escape in it and checks that it closes and that the settings document was written with every
setting, the PPQ kept and the firmware's node untouched; then a second click opens a new
window, and the program still quits cleanly.

Run by CTest (labels gui, e2e); on its own:
    tests/e2e/settings_window.py --program build/stage/bin/TandorVirazov \
        --resources desktop/resources --work /tmp/e2e-settings
"""

import os
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from e2e_program import ProgramRun, main  # noqa: E402
from e2e_settings import escape_in, open_settings, settings_windows, window_size  # noqa: E402
from e2e_support import Failure, log, wait_until  # noqa: E402

NODES = "\t<SystemSettings>\n\t\t<Ppq>480</Ppq>\n\t</SystemSettings>\n"
TOTAL_TIME = 200


class Run(ProgramRun):
    def settings_windows(self):
        return settings_windows(self)

    def open_settings(self):
        return open_settings(self)

    def size_of(self, window):
        return window_size(self, window)

    def escape_in(self, window):
        escape_in(self, window)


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


if __name__ == "__main__":
    sys.exit(main(__doc__, scenario, total_time=TOTAL_TIME, run_class=Run))
