/*
 * Sends MIDI realtime and system-common messages, but only while the system settings allow
 * realtime output. Each message is timestamped for when the sound rendered now will be heard.
 * SendContinue sends the song position pointer at once and hands the continue message to a
 * one-shot port-timer client, so that continue follows one tick later.
 */
#include "firmware/midi/Midi.h"

#include "engine/core/facade/Core.h"
#include "firmware/core/events/APortTimer.h"
#include "firmware/midi/AMidiOutput.h"
#include "firmware/midi/AMidiSystem.h"
#include "firmware/core/events/APortTimeClient.h"
#include "firmware/modes/system/ASystemSettings.h"

#include <cmath>

namespace
{
    // The clock master's messages go with the sound rendered now, which is heard the output's
    // latency later: they leave then too (a time of 0 stands for now).
    int32_t WhenHeard(int32_t timestamp)
    {
        const int32_t latency = static_cast<int32_t>(std::lround(Core::OutputLatencyMs()));
        if (latency <= 0)
            return timestamp;
        // A timestamp of 0 becomes the MIDI time now plus the latency. A latency of 0 or less
        // leaves every timestamp as it was, 0 included.
        return (timestamp != 0 ? timestamp : AMidiSystem::Get().Time()) + latency;
    }

    void SendMessage(uint32_t status, uint32_t data1, uint32_t data2, int32_t timestamp)
    {
        const ASystemSettings* settings = ASystemSettings::Installed();
        if (settings == nullptr || !settings->SendMidiRealtimeMessages())
            return;
        if (AMidiOutput* output = AMidiOutput::Installed())
            output->SendSimpleEvent(status, data1, data2, WhenHeard(timestamp));
    }

    // Sends MIDI continue at the next port-timer tick, then deletes itself.
    class AContinueHelper : public APortTimeClient
    {
    public:
        void PortTimerFired(int) override
        {
            SendMessage(0xFB, 0, 0, 0);
            // Nothing of the object may be touched after this.
            delete this;
        }
    };
}

namespace Midi
{
uint16_t FourteenBitValue(unsigned char lsb, unsigned char msb)
{
    // Seven bits per byte: lsb 16 and msb 2 give 2 * 128 + 16 = 272.
    return static_cast<uint16_t>(msb * 128 + lsb);
}

namespace Realtime
{
void SendStart()
{
    SendMessage(0xFA, 0, 0, 0);
}

void SendStop()
{
    SendMessage(0xFC, 0, 0, 0);
}

void SendClock(unsigned long timestamp)
{
    SendMessage(0xF8, 0, 0, static_cast<int32_t>(timestamp));
}

void SendContinue(long ticks)
{
    SystemCommon::SendSongPositionPointer(ticks);
    APortTimer* timer = APortTimer::FirmwareTimer();
    if (timer == nullptr)
    {
        // Without a port timer there is no later tick to wait for, so continue goes out right
        // after the position.
        SendMessage(0xFB, 0, 0, 0);
        return;
    }
    auto* helper = new AContinueHelper();
    try
    {
        timer->AddTimerClient(helper, 1);
    }
    catch (...)
    {
        // A client that failed to register would never fire, so it is freed here.
        delete helper;
        throw;
    }
}
}

namespace SystemCommon
{
void SendSongPositionPointer(long ticks)
{
    if (ticks < 0)
        ticks = 0;
    const unsigned long ppq = static_cast<unsigned long>(Core::GetPpq());
    const unsigned long quarters = ppq != 0 ? static_cast<unsigned long>(ticks) / ppq : 0;
    // Counts MIDI beats of six clocks, four to the quarter; partial quarters are dropped. With ppq
    // 480 and 1000 ticks: 2 quarters, position 8.
    const int position = static_cast<int>(static_cast<float>(quarters) * 24.0f / 6.0f);
    // For example, position 200 goes out as data1 72 and data2 1.
    SendMessage(0xF2, static_cast<uint32_t>(position) & 0x7Fu, (static_cast<uint32_t>(position) >> 7) & 0x7Fu, 0);
}
}
}
