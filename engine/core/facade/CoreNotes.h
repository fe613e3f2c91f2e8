#pragma once

#include "engine/core/facade/MixxParameters.h"

#include <boost/shared_ptr.hpp>

namespace D2Urod
{
    class AControlEvent;
    class Instrument;
    class InstrumentList;
    class Note;
}

// The engine facade's notes: live notes that sound at once through the sampler (pads, MIDI,
// auditions, held-note releases, the click), sequenced notes and control events queued by
// tick, the per-track control values and the global pitch bend (see Core.h).
//
// Live notes take no lock: from any thread but the audio thread they go to it through the
// sampler's queue and sound at the top of its next cycle, at the frame they were made for.
// QueueNote and QueueControlEvent are for the transport's beat queueing on the audio thread,
// which holds the engine lock.
namespace Core
{
    // Builds a pooled note for the instrument (tick 0, pans 0.5, length -1) and renders it at
    // once by the instrument's trigger mode. The tick is accepted and not used; a track other
    // than -1 is set on the note; a Mixx strip, when given, scales its level, pan, sends and
    // filter; the frame offset delays its start within the first buffer. Nothing sounds for
    // an empty instrument or when the note pool is dry.
    void TriggerInstrument(const boost::shared_ptr<D2Urod::Instrument>& instrument, float velocity, long tick,
                           float pitch, int track, unsigned long frameOffset, const MixxParameters* strip);
    // The kit's instrument for the note (from its instrument list), triggered plainly (track -1,
    // no strip). False when the kit has no instrument list, or when anything failed ("exception wtih note on" is
    // printed).
    bool KitModeNoteOn(D2Urod::InstrumentList* kit, unsigned long note, float velocity);
    // The kit's instrument for the note, triggered on the track with its strip. False when
    // the kit has no instrument list; other failures pass to the caller.
    bool PatternModeNoteOn(D2Urod::InstrumentList* kit, unsigned long note, float velocity, long tick, int track,
                           unsigned long frameOffset, const MixxParameters* strip);
    // The trigger mode of the kit's instrument for the note; 0 when it has none (none is made).
    int TriggerModeForNote(D2Urod::InstrumentList* kit, unsigned long note);
    // Records and plays a note of the song's instrument (when the engine has a song).
    bool NoteOn(int instrument);
    // The wheel position 0 … 1 (0.5 the centre) across the system's pitch-bend range.
    void SetGlobalPitchBend(float value);

    // Into the engine's note queue and control-event queue (the caller holds the engine lock).
    void QueueNote(const boost::shared_ptr<D2Urod::Note>& note);
    void QueueControlEvent(const boost::shared_ptr<D2Urod::AControlEvent>& event);
    // Hands a recorded controller value (a pooled engine event for its track) straight to the
    // sampler; nothing for none.
    void PatternModeControlEvent(const boost::shared_ptr<D2Urod::AControlEvent>& event);

    // Stop the notes the sampler plays (all, or one track's); queued notes stay queued.
    void ClearPlayingNotes();
    void ClearPlayingNotesOnTrack(int track);
    // Under the engine lock's engine part (the voices play on): drop the track's waiting
    // control events and reset its value.
    void ClearControlEventsOnTrack(int track);
    // The same for every waiting control event and all control values.
    void ResetControlValues();
}
