#pragma once

#include "firmware/midi/AMidiInput.h"

class APattern;
class ARollingNoteHandler;
class ATransport;

// How pattern mode rolls a pad under ROLL: the period follows the tempo and the track's
// quantize grid (off counts as 1/4); while the transport runs, the first repeat waits for the
// next grid point, swing included.
class APatternRoll
{
public:
    // Milliseconds between repeats; 125 when the grid gives none.
    static int Period(float bpm, int quantization);
    // Milliseconds from the transport position to the next grid point.
    static int Delay(float bpm, int ppq, int quantization, float swing, long position);
    // Starts the note's roll on the handler for the pattern's track: scheduled on the grid
    // while the transport (may be null) runs, at once otherwise.
    static void Start(ARollingNoteHandler& handler, const AMidiInput::MidiEventData& midiData, const APattern& pattern,
                      int track, const ATransport* transport);
};
