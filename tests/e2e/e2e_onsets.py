"""Onsets in the recording of the program's output: where each new sound begins, even while
the one before still rings.

    from e2e_onsets import onsets
"""

from e2e_program import RATE

RISE = 4.0                   # a new sound lifts the level to this many times what rang before
FLOOR = 2.0e-3               # ... and above this level (-54 dBFS)
GAP = int(0.005 * RATE)        # what rang before: the loudest frame of the 10 ms that ended
LOOK_BACK = int(0.010 * RATE)  # 5 ms earlier (an attack takes a few milliseconds)
HOLD_OFF = int(0.080 * RATE)   # one sound's attack counts once


def onsets(levels, start, end):
    """The frames in start .. end at which a new sound begins (where it first passes FLOOR)."""
    found = []
    end = min(end, len(levels))
    i = max(start, LOOK_BACK + GAP)
    while i < end:
        level = levels[i]
        if level > FLOOR:
            before = max(levels[max(0, i - GAP - LOOK_BACK):i - GAP], default=0.0)
            if level > RISE * before:
                found.append(i)
                i += HOLD_OFF
                continue
        i += 1
    return found
