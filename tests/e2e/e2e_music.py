"""What a pattern or song file says should be heard: note times read from the factory's pattern
and song files, each note quantized and swung as the program plays it.

    from e2e_music import pattern_timing, song_timing
"""

import os
import xml.etree.ElementTree as ElementTree

from e2e_program import RATE

# Time signatures by index: beats per bar and the beat note as a power of two.
SIGNATURES = [(2, 1), (2, 2), (3, 2), (4, 2), (5, 2), (7, 2), (6, 3), (7, 3), (9, 3), (12, 3)]
INVALID_FILESYSTEM = "7f86706b-fb8e-4b47-aba0-7648193f22b7"

# Quantize grids by index (off, 1/4, 1/8, 1/12, 1/16, 1/24, 1/32, 1/48, 1/64): divisions of a bar
# of four quarters.
GRID_DIVISIONS = [0, 4, 8, 12, 16, 24, 32, 48, 64]


def quantized(tick, quantize, ppq, swing):
    """Where a note recorded at `tick` plays: moved to the nearest step of its track's grid,
    a step between two beats of the grid's pairs delayed by `swing` of half a step."""
    if quantize <= 0 or quantize >= len(GRID_DIVISIONS):
        return tick
    grid = ppq * 4 // GRID_DIVISIONS[quantize]
    if grid <= 0:
        return tick
    r = tick % grid
    moved = tick - r if r <= grid - r else tick + grid - r
    if moved % grid == 0 and moved % (2 * grid) != 0:
        moved += int((grid // 2) * swing)
    return moved


class PatternTiming:
    """A pattern file's length and note times in frames at its own tempo."""

    def __init__(self, path):
        root = ElementTree.parse(path).getroot()
        self.ppq = int(root.findtext("PPQ", "96"))
        self.tempo = float(root.findtext("Tempo", "120"))
        swing = int(root.findtext("Swing", "0")) / 100.0
        beats, beat_note = SIGNATURES[int(root.findtext("Signature", "3"))]
        ticks_per_beat = self.ppq * 4 // (2 ** beat_note)
        self.ticks_per_beat = ticks_per_beat
        ticks_per_bar = beats * ticks_per_beat
        self.frames_per_tick = RATE * 60.0 / (self.tempo * self.ppq)
        self.tracks = []  # per track: (length in ticks, [note-on ticks])
        bars = None
        for index, track in enumerate(root.iter("Track")):
            track_bars = int(track.findtext("BarLength", "4"))
            quantize = int(track.findtext("Quantization", "4"))
            length = track_bars * ticks_per_bar
            notes = sorted(quantized(int(n.findtext("When", "0")), quantize, self.ppq, swing) % length
                           + int(n.findtext("Offset", "0"))
                           for n in track.iter("NoteEvent") if float(n.findtext("Volume", "0")) > 0)
            has_kit = bool(track.findtext("KitReference/FilePath", ""))
            if index == 0:
                bars = track_bars
            if notes or has_kit:
                bars = max(bars, track_bars)
            self.tracks.append((length, notes))
        self.length_ticks = (bars or 4) * ticks_per_bar

    @property
    def length_frames(self):
        return self.length_ticks * self.frames_per_tick

    def note_ticks(self, tracks=None):
        """Every note-on tick of one pass, each track looping within the pattern."""
        ticks = set()
        for index, (length, notes) in enumerate(self.tracks):
            if tracks is not None and index not in tracks:
                continue
            for start in range(0, self.length_ticks, length):
                ticks.update(start + t for t in notes if start + t < self.length_ticks)
        return sorted(ticks)

    def note_frames(self, passes=1, tracks=None):
        return [p * self.length_frames + t * self.frames_per_tick
                for p in range(passes) for t in self.note_ticks(tracks)]


def pattern_timing(store, relative_path):
    return PatternTiming(os.path.join(store, relative_path))


def song_timing(store, relative_path):
    """A song file's entries as (pattern timing, repeat count), the end entry left out."""
    root = ElementTree.parse(os.path.join(store, relative_path)).getroot()
    entries = []
    for item in root.iter("ArrayItem"):
        if item.findtext("PatternFile/Filesystem/FilesystemId", "") == INVALID_FILESYSTEM:
            continue
        entries.append((pattern_timing(store, item.findtext("PatternFile/FilePath")),
                        int(item.findtext("RepeatCount", "1"))))
    return entries
