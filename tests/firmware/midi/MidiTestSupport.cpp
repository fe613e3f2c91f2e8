/*
 * Helpers for the MIDI firmware tests: Recorded events that gtest can compare and print, Describe
 * to turn each event's payload into text, an EventLog that gathers events, and a Fixture that
 * wires up the firmware singletons. Events reach the log in two ways: realtime events arrive
 * through the handler, and queued events are pulled from the firmware's queue by Take. Each event
 * is described first and its payload freed after. Fixture::SetUp installs the beat clock, settings
 * and output, and TearDown removes them in reverse order.
 */
#include "MidiTestSupport.h"

#include "engine/core/facade/Core.h"
#include "firmware/core/firmware/AFirmware.h"
#include "base/messages/AFloatMessage.h"
#include "firmware/midi/AMidiInput.h"
#include "firmware/lcd/screens/AScreenManager.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/midi/AMidiOutput.h"
#include "firmware/modes/system/ASystemSettings.h"

#include <iomanip>
#include <sstream>

namespace MidiTest
{
namespace
{
    // Uses the stream's default format: 0.5f gives "0.5" and 2.0f gives "2".
    std::string Number(float value)
    {
        std::ostringstream text;
        text << value;
        return text.str();
    }
}

std::ostream& operator<<(std::ostream& stream, const Recorded& recorded)
{
    // Modifiers are printed in hex; std::dec switches the stream back before the time is written.
    return stream << "{" << AFirmwareEvent::TypeString(recorded.type) << (recorded.realtime ? " rt" : "") << " m=0x"
                  << std::hex << recorded.modifiers << std::dec << " t=" << recorded.when << " \"" << recorded.data
                  << "\"}";
}

Recorded Queued(FirmwareEventType type, const std::string& data, uint32_t modifiers, uint32_t when)
{
    return Recorded{type, false, modifiers, when, data};
}

Recorded Realtime(FirmwareEventType type, const std::string& data, uint32_t modifiers)
{
    return Recorded{type, true, modifiers, 0, data};
}

std::string Describe(const AFirmwareEvent& event)
{
    // Events without a payload describe as "", which matches the default data of Queued and
    // Realtime.
    if (event.Data() == nullptr)
        return "";
    switch (event.Type())
    {
        case NoteOff:
        case NoteOn:
        case PolyAftertouch:
        case ControlChange:
        case ProgramChange:
        case ChannelPressure:
        case PitchWheel:
        {
            // The payload's layout depends on the event type, so the type decides which cast is
            // used.
            const auto* data = static_cast<const AMidiInput::MidiEventData*>(event.Data());
            std::ostringstream text;
            text << "s=0x" << std::hex << data->status << std::dec << " " << data->data1 << " " << data->data2
                 << " ch=" << data->channel;
            return text.str();
        }
        case PadPress:
        case PadRelease:
        {
            const auto* pad = static_cast<const PadInfo*>(event.Data());
            return "pad=" + std::to_string(pad->pad) + " v=" + std::to_string(pad->velocity);
        }
        case Data:
        case DataStep:
        {
            const auto* info = static_cast<const DataInfo*>(event.Data());
            return Number(info->position) + "/" + Number(info->delta);
        }
        case Modulation:
        case PitchBend:
            return Number(*static_cast<const float*>(event.Data()));
        case SeekToTick:
        case ExternalTempo:
            return Number(static_cast<const AFloatMessage*>(event.Data())->FloatValue());
        case EffectMode:
            return static_cast<const char*>(event.Data());
        default:
            // Any other type is shown by its integer value.
            return std::to_string(event.IntValue());
    }
}

EventLog::EventLog()
{
    Activate();
    // The log is registered as the handler of its empty screen on the screen stack.
    AScreenManager::Installed()->PushScreen(&fScreen, this);
}

EventLog::~EventLog()
{
    AScreenManager::Installed()->PopScreen(&fScreen);
    // Draining the queue here frees the payloads of queued events that no test took.
    Take();
}

bool EventLog::HandleEvent(const AFirmwareEvent& event)
{
    Add(event, false);
    return true;
}

bool EventLog::HandleRealtimeEvent(const AFirmwareEvent& event)
{
    Add(event, true);
    return true;
}

void EventLog::Add(const AFirmwareEvent& event, bool realtime)
{
    // The text is taken before the payload is freed, since Describe reads it. Only the append is
    // done under the lock.
    Recorded recorded{event.Type(), realtime, event.Modifiers(), event.When(), Describe(event)};
    AFirmwareEvent::DeallocateData(event);
    const std::lock_guard<std::mutex> lock(fMutex);
    fLog.push_back(recorded);
}

std::vector<Recorded> EventLog::Take()
{
    // A blank event that each TakeQueuedEvent call overwrites.
    AFirmwareEvent event(NoEventType, nullptr, 0, nullptr, 0);
    // Queued events join the log only now, after everything already recorded.
    while (AFirmware::getInstance()->TakeQueuedEvent(event))
        Add(event, false);
    const std::lock_guard<std::mutex> lock(fMutex);
    std::vector<Recorded> taken;
    // Swapping hands over the log and leaves it empty in one step under the lock.
    taken.swap(fLog);
    return taken;
}

void Fixture::SetUp()
{
    Core::DisablePluginMode();
    fSettings.UseDefaultSettings(); // made before plug-in mode was left: the desktop program's defaults
    EngineTest::HostDrivenEngine::SetUp();
    GiveSong(96, 120.0f);
    // These class-wide values are set again in each test, so one test's meter does not carry into
    // the next.
    ABeatClock::SetMeasureLength(4);
    ABeatClock::SetBeatNote(2);
    ABeatClock::SetPpq(96);
    // The manual timer is set as the firmware timer before the beat clock is made.
    APortTimer::sFirmwareTimer = &fTimer;
    fBeatClock = std::make_unique<ABeatClock>();
    ABeatClock::Install(fBeatClock.get());
    ASystemSettings::Install(&fSettings);
    fOutput = std::make_unique<AMidiOutput>();
    AMidiOutput::Install(fOutput.get());
    // Made last, after the beat clock, settings and output are installed.
    fEvents = std::make_unique<EventLog>();
}

void Fixture::SendAllQueued(int32_t span)
{
    const PmTimestamp start = fMidi.Time();
    // Renders the span plus one write-ahead, so messages due near the end of the walk are already
    // queued.
    fOutput->QueueRender(span + AMidiOutput::kWriteAheadMs);
    // Steps of half the write-ahead: if kWriteAheadMs were 20, SendDue would run at start, start +
    // 10, and so on up to start + span.
    for (PmTimestamp time = start; time <= start + span; time += AMidiOutput::kWriteAheadMs / 2)
    {
        fMidi.SetTime(time);
        fOutput->SendDue();
    }
    // The clock goes back to where it was, so time stamps after this call are unaffected.
    fMidi.SetTime(start);
}

void Fixture::TearDown()
{
    // The log goes first while the firmware is still whole. Each singleton is uninstalled before
    // its object is destroyed, and the timer is stopped before it is detached.
    fEvents.reset();
    AMidiOutput::Install(nullptr);
    fOutput.reset();
    ASystemSettings::Install(nullptr);
    ABeatClock::Install(nullptr);
    fBeatClock.reset();
    fTimer.Stop();
    APortTimer::sFirmwareTimer = nullptr;
    EngineTest::HostDrivenEngine::TearDown();
}
}
