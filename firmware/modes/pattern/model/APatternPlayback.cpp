// The pattern as the transport plays it: the queueing grid, the stretches queued from all
// tracks, and the lengths in bars, ticks and frames. QueueEvents and the calls the transport
// makes on the audio thread read atomic words only and never wait, allocate or throw.

#include "firmware/modes/pattern/model/APattern.h"

#include "engine/core/facade/Core.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/midi/AMidiOutput.h"
#include "firmware/midi/ATransport.h"

#include <algorithm>
#include <cmath>

void APattern::SetQueueingInterval()
{
    int coarsest = 0;
    for (const ATrack& track : fTracks)
    {
        const int q = track.Quantization();
        if (q > 0 && q <= MaxQuantization() && (coarsest == 0 || q < coarsest))
            coarsest = q;
    }
    // Triplet grids queue on the next coarser straight grid.
    if (coarsest == 3 || coarsest == 5 || coarsest == 7)
        --coarsest;
    const int ppq = Ppq();
    if ((coarsest == 0 || coarsest == 8) && (ppq == 24 || ppq == 120))
        coarsest = 6;
    int divisor = 16;
    switch (coarsest)
    {
        case 1: divisor = 1; break;
        case 2: divisor = 2; break;
        case 4: divisor = 4; break;
        case 6: divisor = 8; break;
        default: divisor = 16; break;
    }
    const int32_t interval = std::max(1, ppq / divisor);
    if (interval == fQueueingInterval.load())
        return;
    ATransport* transport = AFirmware::GetCurrentTransport();
    if (transport != nullptr && transport->Started())
    {
        fPendingInterval = interval;
        fIntervalPending = true;
    }
    else
    {
        fQueueingInterval = interval;
        fIntervalPending = false;
    }
}

void APattern::QueueEvents(long tick, long* count, long position, bool offGrid)
{
    const long ppq = std::max<long>(1, Ppq());
    if (fIntervalPending.load() && tick % ppq == 0)
    {
        fQueueingInterval = fPendingInterval.load();
        fIntervalPending = false;
    }
    long n = std::max<int32_t>(1, fQueueingInterval.load());
    if (!offGrid && tick % n != 0)
    {
        *count = 0;
        return;
    }
    n = std::min(n, ppq - tick % ppq);
    *count = n;
    for (ATrack& track : fTracks)
        track.QueueNotes(tick, n, position);
    for (ATrack& track : fTracks)
        track.QueueControlEvents(tick, n, position);
    // External tracks' notes and controllers are queued with their times; what falls due in
    // this stretch goes out now.
    AMidiOutput* output = AFirmware::MidiOutputSingleton();
    if (output != nullptr)
    {
        float msPerTick = 0.0f;
        const long perBeat = TicksPerBeat(0);
        const float bpm = Core::Bpm();
        if (bpm > 0.0f && perBeat > 0)
            msPerTick = 60000.0f / bpm / static_cast<float>(perBeat);
        output->QueueRender(static_cast<int32_t>(static_cast<float>(n) * msPerTick));
    }
}

void APattern::DequeueEvents()
{
    Core::ClearPlayingNotes();
    if (AMidiOutput* output = AFirmware::MidiOutputSingleton())
        output->QueueClear();
}

long APattern::LengthInBars(bool useCache)
{
    if (!useCache)
        fCachedBars = static_cast<int32_t>(BarsOfTracks());
    return fCachedBars.load();
}

long APattern::LengthInTicks(bool useCache)
{
    if (!useCache)
        StoreTicks(LengthInBars(false));
    return fCachedTicks.load();
}

long APattern::BarsOfTracks() const
{
    int bars = fTracks[0].BarLength();
    for (const ATrack& track : fTracks)
    {
        if (track.HasNotes() || track.HasKit())
            bars = std::max(bars, track.BarLength());
    }
    return bars;
}

void APattern::StoreTicks(long bars)
{
    const long ticks = TicksPerBeat(0) * TimeSig().MeasureLength() * bars;
    fCachedTicks = static_cast<int32_t>(std::min<long>(ticks, INT32_MAX));
}

long APattern::CurrentPatternLengthInTicks(bool useCache)
{
    return LengthInTicks(useCache);
}

long APattern::TicksPerBeat(long)
{
    return ABeatClock::CalculateTicksPerBeat(TimeSig().BeatNoteValue(), Ppq());
}

long APattern::CurrentTimeAsTicks()
{
    ABeatClock* clock = AFirmware::BeatClockSingleton();
    return clock != nullptr ? clock->CurrentTimeAsTicks() : 0;
}

float APattern::LengthInFrames(bool useCache)
{
    if (useCache && fCachedFrames.load() != -1.0f)
        return fCachedFrames.load();
    const double framesPerTick =
        static_cast<double>(Core::SampleRate()) / (static_cast<double>(Ppq()) * static_cast<double>(Tempo()) / 60.0);
    fCachedFrames = static_cast<float>(framesPerTick * static_cast<double>(LengthInTicks(useCache)));
    return fCachedFrames.load();
}

unsigned long APattern::TicksToFrames(float ticks)
{
    const long length = LengthInTicks(true);
    if (length <= 0)
        return 0;
    const float frames = ticks * (LengthInFrames(true) / static_cast<float>(length));
    return frames > 0.0f ? static_cast<unsigned long>(frames) : 0;
}

float APattern::FramesToTicks(unsigned long frames)
{
    const long ticks = LengthInTicks(true);
    const float lengthInFrames = LengthInFrames(true);
    const unsigned long whole = lengthInFrames >= 1.0f ? static_cast<unsigned long>(lengthInFrames) : 0;
    if (ticks <= 0 || whole == 0)
        return 0.0f;
    return static_cast<float>(frames % whole) / (lengthInFrames / static_cast<float>(ticks));
}

void APattern::MarkCachesStale()
{
    const long bars = BarsOfTracks();
    fCachedBars = static_cast<int32_t>(bars);
    StoreTicks(bars);
    fCachedFrames = -1.0f;
}
