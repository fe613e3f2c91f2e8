/*
 * Prints and compares recorded note events, turns one into an engine note for a kit, measures note
 * lengths and folds ticks into a track's length.
 */
#include "firmware/modes/model/pattern/ANoteEvent.h"

#include "engine/core/realtime/ARtAllocator.h"
#include "engine/core/facade/Core.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/model/Note.h"
#include "firmware/modes/model/kit/ADrumkit.h"

ANoteEvent::ANoteEvent(uint32_t note, float velocity, int32_t tick, int32_t sequencerTick, uint32_t sampleOffset,
                       int32_t duration)
    : fNote(note), fVelocity(velocity), fOffset(0), fDuration(duration), fMuted(false), fRawTick(tick),
      fQuantizedTick(tick), fSampleOffset(sampleOffset), fSequencerTick(sequencerTick)
{
}

void ANoteEvent::print(std::ostream& stream) const
{
    stream << "NoteEvent note=" << fNote << " vol=" << fVelocity << " when=" << fRawTick << " quant=" << fQuantizedTick
           << " offset=" << fOffset << " dur=" << fDuration;
}

boost::shared_ptr<D2Urod::Note> ANoteEvent::CreateVozozuzuNote(ADrumkit* kit) const
{
    boost::shared_ptr<D2Urod::Note> result;
    if (kit == nullptr)
        return result;
    const boost::shared_ptr<D2Urod::InstrumentLayer> noLayer;
    const int32_t duration = fDuration;
    const float velocity = fVelocity;
    const int32_t tick = PlayTick();
    D2Urod::Note* note = nullptr;
    {
        // No instrument is made for a note the kit does not play.
        const boost::shared_ptr<D2Urod::Instrument> instrument =
            fNote <= static_cast<uint32_t>(ADrumkit::kHighestNote) ? kit->InstrumentForNote(static_cast<int>(fNote), false)
                                                                  : boost::shared_ptr<D2Urod::Instrument>();
        // The note starts at the play tick, with both pans 0.5.
        note = Core::GetEngine()->CreateNote(instrument, noLayer, static_cast<unsigned>(tick), velocity, 0.5f, 0.5f,
                                             duration, 0.0f);
    }
    if (note == nullptr)
        return result;
    note->m_nFrameOffset = fSampleOffset;
    result = boost::shared_ptr<D2Urod::Note>(note, D2Urod::ADeleteNote(), D2Urod::ARtAllocator<D2Urod::Note>());
    return result;
}

ARange ANoteEvent::NoteLengthAsRange(const ANoteEvent& on, const ANoteEvent& off)
{
    const int32_t start = on.PlayTick();
    // Example: an on at play tick 96 with duration 48 ends at 144 whatever the off holds; with a
    // duration of 0 or kNoDuration the end is the off's play tick.
    const int32_t end = on.fDuration > 0 ? start + on.fDuration : off.PlayTick();
    return ARange(start, end);
}

void ANoteEvent::AdjustToTrackLength(int32_t length)
{
    if (length <= 0)
        return;
    const int32_t play = PlayTick();
    // Only the raw tick moves; PlayTick reads the quantized tick and offset. With raw and play
    // tick both 400 in a 384-tick track, the raw tick becomes 384, then 0; a raw tick of 100
    // inside the track only passes through the modulo.
    if (play < 0 || play > length)
        fRawTick = fRawTick + length - play;
    fRawTick = fRawTick % length;
    // Example: play tick 300 with duration 120 in a 384-tick track keeps 84 ticks; a duration of
    // kNoDuration is left alone.
    if (fDuration >= 0 && PlayTick() + fDuration > length)
        fDuration = length - PlayTick();
}

bool operator==(const ANoteEvent& a, const ANoteEvent& b)
{
    // Offset split, raw tick, duration and mute are not compared.
    return a.fNote == b.fNote && a.fVelocity == b.fVelocity && a.PlayTick() == b.PlayTick();
}

std::ostream& operator<<(std::ostream& stream, const ANoteEvent& event)
{
    event.print(stream);
    return stream;
}
