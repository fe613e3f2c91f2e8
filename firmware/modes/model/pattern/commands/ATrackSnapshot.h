#pragma once

#include "firmware/modes/model/pattern/ATrack.h"

class APattern;

// Snapshots of one pattern track's notes or control events, for the undoable commands.
// Restoring adds the saved events through the pattern's ordinary add operations, so restored
// notes land on the track's present quantize grid. A swap restores the saved events and saves
// the ones it replaces, which makes the next undo a redo.
class ATrackSnapshot
{
public:
    static void Preserve(ATrack::NoteEntries& notes, const APattern& pattern, int track);
    static void Preserve(ATrack::ControlEvents& events, const APattern& pattern, int track);
    static void Restore(const ATrack::NoteEntries& notes, APattern& pattern, int track);
    static void Restore(const ATrack::ControlEvents& events, APattern& pattern, int track);
    static void SwapNotes(ATrack::NoteEntries& notes, APattern& pattern, int track);
    static void SwapControlData(ATrack::ControlEvents& events, APattern& pattern, int track);
};
