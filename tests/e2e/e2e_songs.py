"""Songs for end-to-end scripts: the fixture song Chain.tnsn laid into the user store with its
patterns, remembered as the song that song mode opens, and song mode opened.

Chain plays OneBar (a kick on every beat) twice, then OneBarB (beats 1 and 3) once, at 120 bpm.
"""

import os
import shutil
import time

from e2e_patterns import FIXTURES, USER_STORE_ID
from e2e_program import RATE

BEAT = RATE // 2                     # 120 bpm
CHAIN = "songs/Chain.tnsn"
CHAIN_FILES = (("patterns", "OneBar.tnpt"), ("patterns", "OneBarB.tnpt"), ("songs", "Chain.tnsn"))
# A, A: a kick on every beat; B: beats 1 and 3. Frames from the song's start.
CHAIN_KICKS = [beat * BEAT for beat in (0, 1, 2, 3, 4, 5, 6, 7, 8, 10)]
CHAIN_LENGTH = 12 * BEAT             # three bars of 4/4


def last_song_node(relative=CHAIN):
    """The settings document's "SongModeController" node naming a song on the user store."""
    return ("\t<SongModeController>\n\t\t<LastSong>\n\t\t\t<Filesystem>\n\t\t\t\t<FilesystemId>%s"
            "</FilesystemId>\n\t\t\t</Filesystem>\n\t\t\t<FilePath>%s</FilePath>\n"
            "\t\t</LastSong>\n\t</SongModeController>\n" % (USER_STORE_ID, relative))


LAST_SONG = last_song_node()


def lay_song(program):
    """Copies Chain.tnsn and its patterns into the user store (after prepare_home)."""
    for folder, name in CHAIN_FILES:
        os.makedirs(os.path.join(program.user_store, folder), exist_ok=True)
        shutil.copyfile(os.path.join(FIXTURES, name), os.path.join(program.user_store, folder, name))


def open_song_mode(program):
    """Ctrl+1 until song mode is shown; saves the LCD as song-mode.png."""
    program.open_mode("ctrl+1", "song", timeouts=(6.0, 10.0))
    time.sleep(1.0)
    program.save_lcd("song-mode.png")
