"""WAV files for end-to-end scripts: writing test sounds, reading what the program wrote, and
finding the onsets in them.

    from e2e_wav import write_wav, bursts, read_wav, levels, onsets, match_onsets

Frames are lists of floats in -1..1, one list per channel.
"""

import struct
import wave

from e2e_support import Failure


def write_wav(path, channels, rate=44100, bits=16):
    """Writes the channels (lists of floats of one length) as a PCM WAV of 16 or 24 bits."""
    if bits not in (16, 24):
        raise ValueError("16 or 24 bits, not %d" % bits)
    width = bits // 8
    top = (1 << (bits - 1)) - 1
    count = len(channels[0])
    data = bytearray()
    for i in range(count):
        for channel in channels:
            value = int(round(max(-1.0, min(1.0, channel[i])) * top))
            data += value.to_bytes(width, "little", signed=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(len(channels))
        w.setsampwidth(width)
        w.setframerate(rate)
        w.writeframes(bytes(data))


def bursts(starts, frames, length=200, level=0.8):
    """One channel of silence with a burst of `length` frames at `level` at each start."""
    samples = [0.0] * frames
    for start in starts:
        for i in range(start, min(frames, start + length)):
            samples[i] = level
    return samples


def read_wav(path):
    """(rate, channels) of a PCM WAV of 8, 16, 24 or 32 bits."""
    try:
        with wave.open(path, "rb") as w:
            count, width, rate, data = w.getnchannels(), w.getsampwidth(), w.getframerate(), \
                w.readframes(w.getnframes())
    except (wave.Error, EOFError, OSError) as error:
        raise Failure("%s is no readable WAV: %s" % (path, error))
    if width == 1:
        values = [(b - 128) / 128.0 for b in data]
    elif width == 2:
        values = [v / 32768.0 for v in struct.unpack("<%dh" % (len(data) // 2), data)]
    elif width == 3:
        values = [int.from_bytes(data[i:i + 3], "little", signed=True) / 8388608.0
                  for i in range(0, len(data) - 2, 3)]
    elif width == 4:
        values = [v / 2147483648.0 for v in struct.unpack("<%di" % (len(data) // 4), data)]
    else:
        raise Failure("%s holds %d-byte samples" % (path, width))
    return rate, [values[c::count] for c in range(count)]


# Onsets: where a new sound begins, also while an earlier one still rings. The level is looked
# at in blocks; a block whose peak passes the floor and `rise` times the loudest of the blocks
# a little before it starts a sound (the gap keeps an attack that spans two blocks from hiding
# itself). The onset is that block's first frame louder than both the floor and what rang
# before. Onsets closer than `merge` frames to the one before are one.
ONSET_BLOCK = 64             # frames
ONSET_GAP = 2                # blocks between a block and those it is compared with
ONSET_HISTORY = 4            # blocks it is compared with
ONSET_FLOOR = 0.02           # -34 dBFS
ONSET_RISE = 2.0             # 6 dB
ONSET_MERGE = 882            # 20 ms at 44100 Hz


def levels(channels):
    """Per frame the loudest channel's absolute value: what `onsets` reads."""
    return [max(abs(channel[i]) for channel in channels) for i in range(len(channels[0]))]


def onsets(levels, start=0, end=None, floor=ONSET_FLOOR, rise=ONSET_RISE, merge=ONSET_MERGE):
    """The frames in start .. end at which a new sound begins (see above)."""
    end = len(levels) if end is None else min(end, len(levels))
    start = max(0, start)
    found = []
    peaks = []
    for first in range(start, end - ONSET_BLOCK + 1, ONSET_BLOCK):
        block = levels[first:first + ONSET_BLOCK]
        peak = max(block)
        compared = peaks[-(ONSET_GAP + ONSET_HISTORY):-ONSET_GAP] if len(peaks) > ONSET_GAP else []
        before = max(compared, default=0.0)
        if peak > floor and peak > rise * before:
            bar = max(floor, before)
            frame = first + next(i for i, level in enumerate(block) if level > bar)
            if not found or frame - found[-1] > merge:
                found.append(frame)
        peaks.append(peak)
    return found


def nearest(values, target):
    """The value closest to target and its distance, or (None, inf)."""
    best = min(values, key=lambda v: abs(v - target), default=None)
    return best, (abs(best - target) if best is not None else float("inf"))


def periods(found):
    """The distances between neighbouring onsets."""
    return [b - a for a, b in zip(found, found[1:])]


def match_onsets(found, expected, tolerance, required=None, same_count=True):
    """What does not match, as a list of texts: each frame of `required` (all of `expected`
    when None) needs an onset within `tolerance` frames, each onset found needs an expected
    frame within `tolerance`, and with `same_count` as many onsets as expected frames."""
    problems = []
    if same_count and len(found) != len(expected):
        problems.append("%d onsets found (%s), %d expected (%s)" % (len(found), found[:12], len(expected),
                                                                     expected[:12]))
    for e in (expected if required is None else required):
        if nearest(found, e)[1] > tolerance:
            problems.append("no onset within %d frames of %d" % (tolerance, e))
    for f in found:
        match, distance = nearest(expected, f)
        if distance > tolerance:
            problems.append("an onset at %d matches nothing expected (nearest %s frames away)"
                            % (f, "no" if match is None else "%d" % distance))
    return problems
