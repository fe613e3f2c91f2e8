// The track's queueing on the audio thread: never waits on a lock (the track's lock is only
// tried; a busy lock skips the stretch), never allocates (engine notes and control events
// come from the engine's pools, their shared counts from the real-time block pool) and
// never throws (a dry pool drops the event and counts it).

#include "firmware/modes/model/pattern/ATrack.h"

#include "firmware/modes/model/pattern/APattern.h"

#include "engine/core/engine/AControlEvent.h"
#include "engine/core/realtime/ARtAllocator.h"
#include "engine/core/facade/Core.h"
#include "engine/model/Note.h"
#include "firmware/midi/AMidiOutput.h"
#include "firmware/midi/ATransport.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/system/ASystemSettings.h"

#include <algorithm>
#include <atomic>

namespace
{
    std::atomic<long> sDroppedEvents{0};

    struct ADeleteControlEvent
    {
        void operator()(D2Urod::AControlEvent* event) const { delete event; }
    };

    uint32_t DataByte(float value)
    {
        if (!(value > 0.0f))
            return 0;
        return value >= 127.0f ? 127u : static_cast<uint32_t>(value);
    }

    // The MIDI time of a track tick in a stretch that starts at track tick `firstTick` and
    // engine tick `position`: the time the tick has on the engine's clock.
    class AMidiTime
    {
    public:
        AMidiTime(int32_t firstTick, long position, int32_t ppq)
            : fFirstTick(firstTick), fPosition(position), fPpq(ppq)
        {
        }
        int32_t operator()(int32_t tick) const
        {
            return ATransport::MidiTimeOfTick(fPosition + (tick - fFirstTick), fPosition, fPpq);
        }

    private:
        int32_t fFirstTick;
        long fPosition;
        int32_t fPpq;
    };

    // Sequences the notes of a kit track into the engine.
    class ASequenceNoteEntry
    {
    public:
        ASequenceNoteEntry(ADrumkit* kit, int32_t firstTick, const AMixx& strip, int track)
            : fKit(kit), fFirstTick(firstTick), fStrip(strip), fTrack(track)
        {
        }

        void operator()(const ATrack::ANoteEntry& entry, long position) const
        {
            if (entry.fOn.fMuted)
                return;
            boost::shared_ptr<D2Urod::Note> note = entry.fOn.CreateVozozuzuNote(fKit);
            if (!note)
            {
                ++sDroppedEvents;
                return;
            }
            if (!note->get_instrument())
                return;
            note->SetTrackNumber(fTrack);
            fStrip.ApplyToNote(note);
            note->set_position(static_cast<unsigned>(static_cast<long>(note->get_position()) - fFirstTick + position));
            Core::QueueNote(note);
        }

    private:
        ADrumkit* fKit;
        int32_t fFirstTick;
        const AMixx& fStrip;
        int fTrack;
    };

    // Queues the notes of an external track on the MIDI output, note-off with note-on.
    class AMidiNotesEvent
    {
    public:
        AMidiNotesEvent(AMidiOutput& output, float level, const AMidiTime& time, int channel, int32_t length)
            : fOutput(output), fLevel(level), fTime(time), fChannel(static_cast<uint32_t>(channel) & 0x0F),
              fLength(length)
        {
        }

        void operator()(const ATrack::ANoteEntry& entry) const
        {
            const uint32_t note = entry.fOn.fNote & 0x7F;
            const uint32_t velocity = DataByte(entry.fOn.fVelocity * 127.0f * fLevel / 127.0f);
            const int32_t onTick = entry.fOn.PlayTick();
            int32_t offTick = entry.fQuantizedOffTick;
            // A note that wraps the loop ends in the next pass.
            if (offTick < onTick)
                offTick += fLength;
            const int32_t onTime = fTime(onTick);
            const int32_t offTime = std::max(fTime(offTick), onTime + 1);
            fOutput.QueueAddNote(note, velocity, fChannel, onTime, offTime);
        }

    private:
        AMidiOutput& fOutput;
        float fLevel;
        AMidiTime fTime;
        uint32_t fChannel;
        int32_t fLength;
    };

    // Sequences the controller events of a kit track into the engine.
    class ASequenceControlEvent
    {
    public:
        ASequenceControlEvent(int track, int32_t firstTick) : fTrack(track), fFirstTick(firstTick) {}

        void operator()(const AControlEvent& event, long position) const
        {
            D2Urod::AControlEvent* made = event.CreateVozozuzuControlEvent(fTrack);
            if (made == nullptr)
            {
                ++sDroppedEvents;
                return;
            }
            boost::shared_ptr<D2Urod::AControlEvent> queued(made, ADeleteControlEvent(),
                                                            D2Urod::ARtAllocator<D2Urod::AControlEvent>());
            queued->SetPosition(static_cast<unsigned>(static_cast<long>(queued->Position()) - fFirstTick + position));
            Core::QueueControlEvent(queued);
        }

    private:
        int fTrack;
        int32_t fFirstTick;
    };

    // Sends the controller events of an external track, timed, through the MIDI output's
    // queue: pitch bend in semitones onto the 14-bit wheel across the pitch-bend range,
    // modulation 0 to 1 onto controller 1.
    class ASendMidiControlEvent
    {
    public:
        ASendMidiControlEvent(AMidiOutput& output, int channel, const AMidiTime& time, float bendRange)
            : fOutput(output), fChannel(static_cast<uint32_t>(channel) & 0x0F), fTime(time), fBendRange(bendRange)
        {
        }

        void operator()(const AControlEvent& event) const
        {
            uint32_t status;
            uint32_t first;
            uint32_t second;
            if (event.fControllerId == AControlEvent::kControllerPitchBend)
            {
                status = 0xE0u | fChannel;
                const uint32_t amount = WheelPosition(event.fValue);
                first = amount & 0x7F;
                second = (amount >> 7) & 0x7F;
            }
            else
            {
                status = 0xB0u | fChannel;
                first = AControlEvent::ControllerIDToMidiCCNumber(static_cast<int>(event.fControllerId));
                second = DataByte(event.fValue * 127.0f);
            }
            fOutput.QueueAddSimpleEvent(status, first, second, fTime(event.fTick));
        }

        // 8192 is the centre; the ends of the range reach 0 and 16383.
        uint32_t WheelPosition(float semitones) const
        {
            if (!(fBendRange > 0.0f) || semitones != semitones)
                return 8192;
            const float amount = 8192.0f + semitones / fBendRange * 8192.0f;
            if (amount <= 0.0f)
                return 0;
            return amount >= 16383.0f ? 16383u : static_cast<uint32_t>(amount);
        }

    private:
        AMidiOutput& fOutput;
        uint32_t fChannel;
        AMidiTime fTime;
        float fBendRange;
    };
}

long ATrack::DroppedEvents()
{
    return sDroppedEvents.load();
}

void ATrack::QueueNotes(long fromTick, long tickCount, long position)
{
    std::unique_lock<std::recursive_mutex> lock(fMutex, std::try_to_lock);
    if (!lock.owns_lock())
    {
        ++sDroppedEvents;
        return;
    }
    if (fNoteEntries.empty())
        return;
    if (fNeedsQuantize.exchange(false))
        RequantizeLocked();
    if (Muted())
        return;
    try
    {
        const int32_t length = TickLength();
        if (length <= 0 || tickCount <= 0)
            return;
        const int32_t start = static_cast<int32_t>(fromTick % length);
        const int32_t count = static_cast<int32_t>(std::min<long>(length, tickCount));
        // A stretch that runs past the track's end goes on at its start (the tail, placed
        // after the head). The entries whose play ticks lie in [from, to):
        auto entries = [this](int32_t from, int32_t to) {
            ANoteEntry probe;
            probe.fOn.SetRawTick(from);
            auto begin = fNoteEntries.lower_bound(probe);
            auto end = begin;
            while (end != fNoteEntries.end() && end->fOn.PlayTick() < to)
                ++end;
            return std::make_pair(begin, end);
        };
        const int32_t firstEnd = std::min(start + count, length);
        const auto head = entries(start, firstEnd);
        const auto tail = entries(0, start + count - firstEnd);
        const int32_t tailFirst = start - length;
        if (IsExternal())
        {
            AMidiOutput* output = AMidiOutput::Installed();
            if (output == nullptr || !output->Sending())
                return;
            const float level = static_cast<float>(fMixx.Level());
            const int32_t ppq = fPattern != nullptr ? fPattern->Ppq() : 0;
            const AMidiNotesEvent send(*output, level, AMidiTime(start, position, ppq), static_cast<int>(fId), length);
            for (auto it = head.first; it != head.second; ++it)
                send(*it);
            const AMidiNotesEvent sendTail(*output, level, AMidiTime(tailFirst, position, ppq), static_cast<int>(fId),
                                           length);
            for (auto it = tail.first; it != tail.second; ++it)
                sendTail(*it);
            return;
        }
        // The audio thread plays the kit that is loaded; loading is the firmware's.
        if (fKit == nullptr)
            return;
        const ASequenceNoteEntry sequence(fKit, start, fMixx, static_cast<int>(fId));
        for (auto it = head.first; it != head.second; ++it)
            sequence(*it, position);
        const ASequenceNoteEntry sequenceTail(fKit, tailFirst, fMixx, static_cast<int>(fId));
        for (auto it = tail.first; it != tail.second; ++it)
            sequenceTail(*it, position);
    }
    catch (...)
    {
        ++sDroppedEvents;
    }
}

void ATrack::QueueControlEvents(long fromTick, long tickCount, long position)
{
    std::unique_lock<std::recursive_mutex> lock(fMutex, std::try_to_lock);
    if (!lock.owns_lock())
    {
        ++sDroppedEvents;
        return;
    }
    if (fControlEvents.empty() || Muted())
        return;
    try
    {
        const int32_t length = TickLength();
        if (length <= 0 || tickCount <= 0)
            return;
        const int32_t count = static_cast<int32_t>(std::min<long>(length, tickCount));
        const int32_t start = static_cast<int32_t>(fromTick % length);
        // Past the track's end the stretch goes on at its start, as for notes.
        auto events = [this](int32_t from, int32_t to) {
            return std::make_pair(fControlEvents.lower_bound(AControlEvent(0, 0.0f, from)),
                                  fControlEvents.upper_bound(AControlEvent(0, 0.0f, to - 1)));
        };
        const int32_t firstEnd = std::min(start + count, length);
        const int32_t rest = start + count - firstEnd;
        const auto head = events(start, firstEnd);
        const auto tail = rest > 0 ? events(0, rest) : std::make_pair(fControlEvents.end(), fControlEvents.end());
        const int32_t tailFirst = start - length;
        if (IsExternal())
        {
            AMidiOutput* output = AMidiOutput::Installed();
            if (output == nullptr || !output->Sending())
                return;
            const ASystemSettings* settings = ASystemSettings::Installed();
            const float range = settings != nullptr ? static_cast<float>(settings->PitchBendRange()) : 12.0f;
            const int32_t ppq = fPattern != nullptr ? fPattern->Ppq() : 0;
            const ASendMidiControlEvent send(*output, static_cast<int>(fId), AMidiTime(start, position, ppq), range);
            const ASendMidiControlEvent sendTail(*output, static_cast<int>(fId), AMidiTime(tailFirst, position, ppq),
                                                 range);
            for (auto it = head.first; it != head.second; ++it)
                send(*it);
            for (auto it = tail.first; it != tail.second; ++it)
                sendTail(*it);
            return;
        }
        const ASequenceControlEvent sequence(static_cast<int>(fId), start);
        for (auto it = head.first; it != head.second; ++it)
            sequence(*it, position);
        const ASequenceControlEvent sequenceTail(static_cast<int>(fId), tailFirst);
        for (auto it = tail.first; it != tail.second; ++it)
            sequenceTail(*it, position);
    }
    catch (...)
    {
        ++sDroppedEvents;
    }
}
