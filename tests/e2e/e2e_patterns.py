"""Patterns for end-to-end scripts: a fixture pattern placed in the user store as the pattern
that pattern mode opens."""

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
