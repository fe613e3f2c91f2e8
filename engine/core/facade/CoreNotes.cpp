/*
 * Turns note and control requests into engine calls. TriggerInstrument is the common path of both
 * note-on calls: it takes a note from the engine, fills in its frames, mixer strip and track, and
 * hands it straight to the sampler. The other calls queue notes or control events, or clear queues
 * and control values under the sequencer lock.
 */
#include "engine/core/facade/Core.h"

#include "engine/core/engine/AControlEvent.h"
#include "engine/core/engine/AudioEngine.h"
#include "engine/core/facade/CoreAccess.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentList.h"
#include "engine/model/Note.h"
#include "engine/sampler/Sampler.h"

#include <boost/pool/pool_alloc.hpp>

#include <climits>
#include <iostream>

namespace Core
{
namespace
{
    boost::shared_ptr<D2Urod::Instrument> InstrumentOfKit(D2Urod::InstrumentList* instruments, unsigned long note)
    {
        // A note above UINT_MAX gives no instrument instead of being cut short by the cast, and
        // TriggerInstrument then does nothing.
        if (note > UINT_MAX)
            return boost::shared_ptr<D2Urod::Instrument>();
        return instruments->instrument_for_note(static_cast<unsigned>(note));
    }

    D2Urod::Sampler* EngineSampler()
    {
        return D2Urod::AudioEngine::get_instance()->get_sampler();
    }
}

// The tick argument is unnamed and unused; the start frame comes from the note's own position.
void TriggerInstrument(const boost::shared_ptr<D2Urod::Instrument>& instrument, float velocity, long, float pitch,
                       int track, unsigned long frameOffset, const MixxParameters* strip)
{
    if (!instrument)
        return;
    D2Urod::Vozozuzu* engine = GetEngine();
    D2Urod::Note* pooled = engine->CreateNote(instrument, boost::shared_ptr<D2Urod::InstrumentLayer>(), 0, velocity,
                                              0.5f, 0.5f, -1, pitch);
    // A null from CreateNote means no note was made, and nothing sounds.
    if (pooled == nullptr)
        return;
    // The shared pointer releases the note through ADeleteNote and keeps its control block in a
    // fast_pool_allocator.
    boost::shared_ptr<D2Urod::Note> note(pooled, D2Urod::ADeleteNote(), boost::fast_pool_allocator<D2Urod::Note>());
    note->m_nFrameOffset = static_cast<uint32_t>(frameOffset);
    // Derived from the note's position through getSampleForTick, then truncated to 32 bits.
    note->m_nStartFrame = static_cast<uint32_t>(engine->getSampleForTick(note->get_position()));
    if (strip != nullptr)
        strip->ApplyToNote(note);
    // -1 keeps the note's own track.
    if (track != -1)
        note->SetTrackNumber(track);
    D2Urod::Vozozuzu::RenderNoteWithSampler(note, EngineSampler());
}

bool KitModeNoteOn(D2Urod::InstrumentList* kit, unsigned long note, float velocity)
{
    if (kit == nullptr)
        return false;
    // Any exception becomes false here, including the one GetEngine throws after CleanUp, while
    // PatternModeNoteOn lets exceptions through.
    try
    {
        TriggerInstrument(InstrumentOfKit(kit, note), velocity, 0, 0.0f, -1, 0, nullptr);
        return true;
    }
    catch (...)
    {
        std::cout << "exception wtih note on\n";
        return false;
    }
}

bool PatternModeNoteOn(D2Urod::InstrumentList* kit, unsigned long note, float velocity, long tick, int track,
                       unsigned long frameOffset, const MixxParameters* strip)
{
    if (kit == nullptr)
        return false;
    TriggerInstrument(InstrumentOfKit(kit, note), velocity, tick, 0.0f, track, frameOffset, strip);
    return true;
}

int TriggerModeForNote(D2Urod::InstrumentList* kit, unsigned long note)
{
    // A null kit, a note above INT_MAX or a note without an instrument all give trigger mode 0.
    if (kit == nullptr || note > static_cast<unsigned long>(INT_MAX))
        return 0;
    const boost::shared_ptr<D2Urod::Instrument> instrument = kit->instrument_for_note(static_cast<unsigned>(note));
    return instrument ? instrument->get_trigger_mode() : 0;
}

bool NoteOn(int instrument)
{
    D2Urod::Vozozuzu* engine = GetEngine();
    // Without a song the note is dropped, but true is returned either way.
    if (engine->getSong() != nullptr)
        engine->addRealtimeNote(instrument, 0.8f, 0.5f, 0.5f, 0.0f, true);
    return true;
}

void SetGlobalPitchBend(float value)
{
    GetEngine()->SetGlobalPitchBend(value);
}

void QueueNote(const boost::shared_ptr<D2Urod::Note>& note)
{
    GetEngine()->midi_noteOn(note);
}

void QueueControlEvent(const boost::shared_ptr<D2Urod::AControlEvent>& event)
{
    GetEngine()->ControlEvent(event);
}

void PatternModeControlEvent(const boost::shared_ptr<D2Urod::AControlEvent>& event)
{
    // Called for its engine check; a null event is then ignored.
    GetEngine();
    D2Urod::Sampler* sampler = EngineSampler();
    if (event)
        sampler->AddControlEvent(event);
}

void ClearPlayingNotes()
{
    if (D2Urod::Vozozuzu* engine = EngineUnlessCleanedUp())
        engine->clearNoteQueue();
}

void ClearPlayingNotesOnTrack(int track)
{
    if (D2Urod::Vozozuzu* engine = EngineUnlessCleanedUp())
        engine->clearNoteQueueOnTrack(track);
}

void ClearControlEventsOnTrack(int track)
{
    D2Urod::Vozozuzu* engine = GetEngine();
    // Taken after GetEngine, so a missing engine throws before any lock is held; clearing the
    // events and resetting the sampler's values both happen under this one hold.
    FacadeSequencerLock lock("ClearControlEventsOnTrack");
    engine->clearControlEventsOnTrack(track);
    EngineSampler()->ResetControlValuesOnTrack(track);
}

void ResetControlValues()
{
    D2Urod::Vozozuzu* engine = GetEngine();
    FacadeSequencerLock lock("Reset control values");
    engine->clearControlEventQueue();
    EngineSampler()->ResetControlValues();
}
}
