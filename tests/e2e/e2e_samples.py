"""Samples the harness puts into the user store, found again the way a musician finds them:
sample mode's browser (Browse, F4) switched to the store that holds them, the file chosen
from what the LCD lists, and opened for editing.

    from e2e_samples import put_user_sample, edit_user_sample

    put_user_sample(run, "E2EBursts", [channel])   # before the program starts
    edit_user_sample(run)                          # sample mode's audition screen shown

The browser opens on every store at once, ordered by the stores' folders, so which store
comes first depends on where the test's home lies. Its header's store selector narrows the
list to one store: it is stepped until the header shows the user store's icon, and the list
must then show just the files put there.
"""

import os
import time

from e2e_program import LCD, RATE
from e2e_screen import best_match, read_png_rgba
from e2e_support import Failure, log
from e2e_wav import write_wav

SOFT_KEYS = [(62, 210), (187, 210), (312, 210), (437, 210)]  # F1 to F4 on the LCD
STORE_SELECTOR = (50, 14)      # the browser header's store selector, in LCD pixels
FILE_ROWS_TOP = 54             # the first file row's top: below the header and the group row
FILE_ROW_HEIGHT = 25
FILE_ROWS = 6                  # rows the browser fills
MAX_STORE_STEPS = 6            # "All", the factory and the user store, with room for volumes
ICON_CELL = (34, 29)           # the selector's icon cell, at the LCD's top left corner
ICONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "firmware", "lcd", "icons")
STORE_ICONS = {"User": "icon_top_app.png", "Factory": "icon_top_device.png"}


def soft_key(run, index, settle=0.4):
    run.click_lcd(*SOFT_KEYS[index])
    time.sleep(settle)


def put_user_sample(run, name, channels, rate=RATE):
    """Writes a WAV into the user store's sample folder; its path."""
    folder = os.path.join(run.user_store, "samples")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name + ".wav")
    write_wav(path, channels, rate)
    return path


def file_rows_listed(run, image=None):
    """How many of the browser's file rows show a file: a row with a name holds a run of text
    pixels unlike the row's own background; an empty row is plain."""
    image = image or run.lcd()
    width = image.width
    listed = 0
    for row in range(FILE_ROWS):
        top = FILE_ROWS_TOP + row * FILE_ROW_HEIGHT
        # The row's middle, clear of its raised edges; the first column past the indent.
        ys = range(top + 5, top + FILE_ROW_HEIGHT - 5)
        xs = range(12, width - 12)
        counts = {}
        for y in ys:
            for x in xs:
                p = image.pixels[y * width + x]
                counts[p] = counts.get(p, 0) + 1
        background = max(counts, key=counts.get)
        differ = sum(n for p, n in counts.items() if max(abs(p[i] - background[i]) for i in range(3)) > 60)
        if differ >= 20:
            listed += 1
    return listed


def store_shown(run, image=None):
    """The store the browser's header names ("User", "Factory"), known by its icon; None for
    all stores or one without a known icon."""
    image = image or run.lcd()
    x0, y0 = run.origin[0] + LCD[0], run.origin[1] + LCD[1]
    for name, icon in STORE_ICONS.items():
        png = read_png_rgba(os.path.join(ICONS, icon))
        # The icon is centred in the selector's left cell.
        cx, cy = (ICON_CELL[0] - png[0]) // 2, (ICON_CELL[1] - png[1]) // 2
        if best_match(image, png, x0 + cx, y0 + cy, 6)[0] >= 0.9:
            return name
    return None


def show_store(run, store):
    """With the browser shown, steps its store selector until the header shows `store`."""
    run.click_lcd(*STORE_SELECTOR)
    time.sleep(0.3)
    seen = [store_shown(run)]
    for _ in range(MAX_STORE_STEPS):
        if seen[-1] == store:
            log("browser: the %s store shown after %d step(s) of the store selector" % (store, len(seen) - 1))
            return
        before = run.lcd()
        run.key("Down")
        try:
            run.wait_for_lcd_change(before, timeout=3.0, what="the browser to show another store")
        except Failure:
            pass  # a store with the same list: only the header changed, or nothing
        time.sleep(0.3)
        seen.append(store_shown(run))
    run.save_lcd("browser-stores.png")
    raise Failure("the browser's store selector never showed the %s store (it showed %s)"
                  % (store, ", ".join(str(s) for s in seen)))


def edit_user_sample(run, count=1):
    """From sample mode's audition screen: Browse (F4), the user store holding `count` files
    (the first is taken), Edit (F2); the edit screen is then shown."""
    before = run.lcd()
    soft_key(run, 3)  # "Browse"
    run.wait_for_lcd_change(before, what="the sample browser")
    time.sleep(0.5)
    show_store(run, "User")
    listed = file_rows_listed(run)
    if listed != count:
        run.save_lcd("browser-user-store.png")
        raise Failure("the browser lists %d file(s) on the user store, not the %d put there" % (listed, count))
    run.click_lcd(250, FILE_ROWS_TOP + FILE_ROW_HEIGHT // 2)  # the first file's row
    time.sleep(0.3)
    run.save_lcd("browser-user-store.png")
    before = run.lcd()
    soft_key(run, 1)  # "Edit"
    run.wait_for_lcd_change(before, what="the edit screen")
    time.sleep(0.5)
