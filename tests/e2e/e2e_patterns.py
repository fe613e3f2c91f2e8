"""Patterns for end-to-end scripts: a fixture pattern placed in the user store as the pattern
that pattern mode opens, and where the sounds of a recording or an exported file begin."""

import os
import shutil

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
USER_STORE_ID = "e41c265f-4c7b-48dd-9c7a-4ee3f545403e"


def last_pattern_node(relative):
    """The settings document's "PatternMode" node naming a pattern on the user store."""
    return ("\t<PatternMode>\n\t\t<LastPattern>\n\t\t\t<Filesystem>\n"
            "\t\t\t\t<FilesystemId>%s</FilesystemId>\n\t\t\t\t<FilesystemName>User</FilesystemName>\n"
            "\t\t\t</Filesystem>\n\t\t\t<FilePath>%s</FilePath>\n\t\t</LastPattern>\n\t</PatternMode>\n"
            % (USER_STORE_ID, relative))


def place_fixture(program, name):
    """Copies fixtures/<name> into the user store's patterns folder (after prepare_home);
    returns its path relative to the store."""
    patterns = os.path.join(program.user_store, "patterns")
    os.makedirs(patterns, exist_ok=True)
    shutil.copy(os.path.join(FIXTURES, name), os.path.join(patterns, name))
    return "patterns/" + name


def sound_starts(levels, threshold=0.02, block=64, merge=882):
    """Frames where a sound begins: the first frame above the threshold in a block whose peak
    is at least twice that of the block before; starts closer than `merge` frames are one."""
    starts = []
    previous = 0.0
    for first in range(0, len(levels) - block + 1, block):
        window = levels[first:first + block]
        peak = max(window)
        if peak > threshold and peak > 2.0 * previous:
            frame = next(first + i for i, level in enumerate(window) if level > threshold)
            if not starts or frame - starts[-1] > merge:
                starts.append(frame)
        previous = peak
    return starts
