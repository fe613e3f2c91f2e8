"""What a pattern or song file says should be heard, and what a recording holds: note times
read from the factory's pattern and song files, and onsets found in the recording.

    from e2e_music import onsets, pattern_timing, song_timing
"""

import os
import xml.etree.ElementTree as ElementTree

from e2e_program import RATE

# Time signatures by index: beats per bar and the beat note as a power of two.
SIGNATURES = [(2, 1), (2, 2), (3, 2), (4, 2), (5, 2), (7, 2), (6, 3), (7, 3), (9, 3), (12, 3)]
INVALID_FILESYSTEM = "7f86706b-fb8e-4b47-aba0-7648193f22b7"

ONSET_HOP = 128              # frames a step of the energy envelope
ONSET_MERGE = int(0.020 * RATE)  # onsets closer than 20 ms are one
ONSET_FLOOR = 1.0e-3         # below -60 dBFS nothing starts
ONSET_RISE = 4.0             # an onset: energy four times (6 dB) what the last 5 ms held


class PatternTiming:
    """A pattern file's length and note times in frames at its own tempo."""

    def __init__(self, path):
        root = ElementTree.parse(path).getroot()
        self.ppq = int(root.findtext("PPQ", "96"))
        self.tempo = float(root.findtext("Tempo", "120"))
        beats, beat_note = SIGNATURES[int(root.findtext("Signature", "3"))]
        ticks_per_beat = self.ppq * 4 // (2 ** beat_note)
        self.ticks_per_beat = ticks_per_beat
        ticks_per_bar = beats * ticks_per_beat
        self.frames_per_tick = RATE * 60.0 / (self.tempo * self.ppq)
        self.tracks = []  # per track: (length in ticks, [note-on ticks])
        bars = None
        for index, track in enumerate(root.iter("Track")):
            track_bars = int(track.findtext("BarLength", "4"))
            notes = sorted(int(n.findtext("When", "0")) + int(n.findtext("Offset", "0"))
                           for n in track.iter("NoteEvent") if float(n.findtext("Volume", "0")) > 0)
            has_kit = bool(track.findtext("KitReference/FilePath", ""))
            if index == 0:
                bars = track_bars
            if notes or has_kit:
                bars = max(bars, track_bars)
            self.tracks.append((track_bars * ticks_per_bar, notes))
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


def onsets(levels, start, end):
    """Frames in start .. end where the sound's energy jumps: each step of ONSET_HOP frames
    whose mean square exceeds ONSET_RISE times that of the steps before it (and the floor),
    at the first frame of that step louder than the floor; onsets within ONSET_MERGE frames
    of the one before are dropped."""
    end = min(end, len(levels))
    found = []
    history = []
    floor_energy = ONSET_FLOOR * ONSET_FLOOR
    for hop in range(max(0, start), end - ONSET_HOP + 1, ONSET_HOP):
        chunk = levels[hop:hop + ONSET_HOP]
        energy = sum(x * x for x in chunk) / ONSET_HOP
        before = max(history[-3:]) if history else 0.0
        if energy > floor_energy and energy > ONSET_RISE * before:
            frame = next((hop + i for i, x in enumerate(chunk) if x > ONSET_FLOOR), hop)
            if not found or frame - found[-1] > ONSET_MERGE:
                found.append(frame)
        history.append(energy)
    return found


def nearest(values, target):
    """The value closest to target and its distance, or (None, inf)."""
    best = min(values, key=lambda v: abs(v - target), default=None)
    return best, (abs(best - target) if best is not None else float("inf"))
