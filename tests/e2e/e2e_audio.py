"""Reading a WAV file while jack_capture still writes it, and measuring what it holds."""

import array
import math
import os
import struct
import sys


class LiveWav:
    """A WAV file being recorded: its frames so far, as floats, mixed to the louder of the
    two channels' absolute values (enough to tell silence from sound)."""

    def __init__(self, path):
        self.path = path
        self.data_offset = None
        self.channels = 0
        self.rate = 0
        self.bits = 0
        self.is_float = False
        self.levels = array.array("f")  # per frame: max |sample| over the channels
        self._consumed = 0  # bytes of the data chunk already read

    def _read_header(self):
        try:
            with open(self.path, "rb") as f:
                head = f.read(4096)
        except OSError:
            return False
        if len(head) < 12 or head[0:4] != b"RIFF" or head[8:12] != b"WAVE":
            return False
        pos = 12
        while pos + 8 <= len(head):
            chunk, size = head[pos:pos + 4], struct.unpack("<I", head[pos + 4:pos + 8])[0]
            if chunk == b"fmt ":
                if pos + 24 > len(head):
                    return False
                tag, channels, rate = struct.unpack("<HHI", head[pos + 8:pos + 16])
                bits = struct.unpack("<H", head[pos + 22:pos + 24])[0]
                if tag == 0xFFFE and pos + 40 <= len(head):  # extensible: the sub-format's tag
                    tag = struct.unpack("<H", head[pos + 32:pos + 34])[0]
                self.channels, self.rate, self.bits = channels, rate, bits
                self.is_float = tag == 3
            elif chunk == b"data":
                self.data_offset = pos + 8
                return self.channels > 0
            pos += 8 + size + (size & 1)
        return False

    def frames(self):
        """Reads what was written since the last call; returns the frame count so far."""
        if self.data_offset is None and not self._read_header():
            return 0
        frame_bytes = self.channels * self.bits // 8
        try:
            size = os.path.getsize(self.path)
        except OSError:
            return len(self.levels)
        available = (size - self.data_offset - self._consumed) // frame_bytes * frame_bytes
        if available <= 0:
            return len(self.levels)
        with open(self.path, "rb") as f:
            f.seek(self.data_offset + self._consumed)
            raw = f.read(available)
        available = len(raw) // frame_bytes * frame_bytes
        raw = raw[:available]
        self._consumed += available
        self.levels.extend(_levels(raw, self.channels, self.bits, self.is_float))
        return len(self.levels)

    def first_above(self, threshold, start, end=None):
        """The first frame in start .. end whose level exceeds threshold, or None."""
        end = len(self.levels) if end is None else min(end, len(self.levels))
        levels = self.levels
        for i in range(max(0, start), end):
            if levels[i] > threshold:
                return i
        return None

    def peak(self, start, end):
        start, end = max(0, start), min(end, len(self.levels))
        return max(self.levels[start:end], default=0.0)

    def rms(self, start, end):
        start, end = max(0, start), min(end, len(self.levels))
        if end <= start:
            return 0.0
        return math.sqrt(sum(x * x for x in self.levels[start:end]) / (end - start))


def _levels(raw, channels, bits, is_float):
    if is_float and bits == 32:
        samples = array.array("f")
        samples.frombytes(raw)
        scale = 1.0
    elif bits == 16:
        samples = array.array("h")
        samples.frombytes(raw)
        scale = 1.0 / 32768.0
    elif bits == 32:
        samples = array.array("i")
        samples.frombytes(raw)
        scale = 1.0 / 2147483648.0
    else:
        raise ValueError("jack_capture wrote %d-bit samples; the test reads float, 16 or 32 bit" % bits)
    if sys.byteorder != "little":
        samples.byteswap()
    count = len(samples) // channels * channels
    columns = [map(abs, samples[c:count:channels]) for c in range(channels)]
    return array.array("f", (max(values) * scale for values in zip(*columns)))


def dbfs(value):
    return 20.0 * math.log10(value) if value > 0 else float("-inf")
