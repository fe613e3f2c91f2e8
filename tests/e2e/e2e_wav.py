"""WAV files for end-to-end scripts: writing test sounds, reading what the program wrote, and
finding the onsets in them.

    from e2e_wav import write_wav, bursts, read_wav, onsets, match_onsets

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


def onsets(channels, threshold=0.1, hold=2000):
    """The frames where the loudest channel first rises above `threshold` after at least
    `hold` frames below it."""
    found = []
    quiet = hold
    for i in range(len(channels[0])):
        level = max(abs(channel[i]) for channel in channels)
        if level > threshold:
            if quiet >= hold:
                found.append(i)
            quiet = 0
        else:
            quiet += 1
    return found


def periods(found):
    """The distances between neighbouring onsets."""
    return [b - a for a, b in zip(found, found[1:])]


def match_onsets(found, expected, tolerance):
    """A list of what does not match: each expected onset needs one found within `tolerance`
    frames, and no found onset may be left over."""
    problems = []
    if len(found) != len(expected):
        problems.append("%d onsets found (%s), %d expected (%s)" % (len(found), found[:12], len(expected),
                                                                     expected[:12]))
    for e in expected:
        if not any(abs(f - e) <= tolerance for f in found):
            problems.append("no onset within %d frames of %d" % (tolerance, e))
    return problems
