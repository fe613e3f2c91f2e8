"""The desktop settings window as a script sees it: opened from the panel's system button,
found by its title, closed with Escape."""

import time

from e2e_support import run, wait_until

SYSTEM_KEY = (762, 329, 75, 34)  # the panel's system button: x, y, width, height in the view
WINDOW_NAME = "SystemSettings"
VIEW_SIZE = (320, 520)           # the settings view in the window, below its title bar


def settings_windows(program):
    """The visible settings windows' ids."""
    code, out = run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % WINDOW_NAME], program.env, 5)
    return out.split() if code == 0 else []


def open_settings(program):
    """Clicks the system button; returns the window that opens."""
    program.click_view(SYSTEM_KEY[0] + SYSTEM_KEY[2] // 2, SYSTEM_KEY[1] + SYSTEM_KEY[3] // 2)
    return wait_until(lambda: (settings_windows(program) or [None])[0], 10, "the settings window", 0.2)


def window_size(program, window):
    code, out = run(["xdotool", "getwindowgeometry", "--shell", window], program.env, 5)
    geometry = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(geometry.get("WIDTH", 0)), int(geometry.get("HEIGHT", 0))


def escape_in(program, window):
    run(["xdotool", "windowfocus", "--sync", window], program.env, 5)
    time.sleep(0.2)
    run(["xdotool", "key", "--clearmodifiers", "Escape"], program.env, 5)


def close_with_escape(program, window, what="the settings window to close"):
    escape_in(program, window)
    wait_until(lambda: not settings_windows(program), 10, what, 0.2)


def choose_in_list(program, window, box, steps):
    """Opens a list of the settings view (`box`: x, y, width, height in the view) with a
    click and moves `steps` items down from the one chosen, as a user does with the keys."""
    width, height = window_size(program, window)
    code, out = run(["xdotool", "getwindowgeometry", "--shell", window], program.env, 5)
    geometry = dict(line.split("=", 1) for line in out.split() if "=" in line)
    border = (width - VIEW_SIZE[0]) // 2
    left = int(geometry.get("X", 0)) + border
    top = int(geometry.get("Y", 0)) + height - VIEW_SIZE[1] - border
    run(["xdotool", "mousemove", str(left + box[0] + box[2] // 2), str(top + box[1] + box[3] // 2)], program.env, 5)
    run(["xdotool", "click", "1"], program.env, 5)
    time.sleep(0.5)
    for _ in range(steps):
        run(["xdotool", "key", "Down"], program.env, 5)
        time.sleep(0.1)
    run(["xdotool", "key", "Return"], program.env, 5)
