// The pattern as the transport plays it: the queueing grid, the stretches queued from all
// tracks, and the lengths in bars, ticks and frames. QueueEvents and the calls the transport
// makes on the audio thread read atomic words only and never wait, allocate or throw.

#include "firmware/modes/model/pattern/APattern.h"

#include "engine/core/facade/Core.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/midi/AMidiOutput.h"
#include "firmware/midi/AMidiSystem.h"
#include "firmware/midi/ATransport.h"

#include <algorithm>
#include <cmath>
#include <numeric>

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
    // The grid divides the beat, so a stretch never runs past a bar line or a track's end
    // (a quarter-note grid in 9/8 queues by eighths).
    const int32_t interval = std::gcd(std::max(1, ppq / divisor), static_cast<int32_t>(TicksPerBeat(0)));
    if (interval == fQueueingInterval.load())
        return;
    ATransport* transport = ATransport::Current();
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
    // A grid set for another meter still queues by whole divisions of this one's beat.
    const long perBeat = std::max<long>(1, TicksPerBeat(0));
    long n = std::gcd(std::max<long>(1, fQueueingInterval.load()), perBeat);
    if (!offGrid && tick % n != 0)
    {
        *count = 0;
        return;
    }
    n = std::min({n, ppq - tick % ppq, perBeat - tick % perBeat});
    *count = n;
    for (ATrack& track : fTracks)
        track.QueueNotes(tick, n, position);
    for (ATrack& track : fTracks)
        track.QueueControlEvents(tick, n, position);
    // External tracks' notes and controllers are queued with their times; what falls due in
    // this stretch goes out now.
    AMidiOutput* output = AMidiOutput::Installed();
    if (output != nullptr && output->Sending())
    {
        const int32_t end = ATransport::MidiTimeOfTick(position + n, position, Ppq());
        output->QueueRender(end - AMidiSystem::Get().Time());
    }
}

bool APattern::TryHold()
{
    for (size_t held = 0; held < fTracks.size(); ++held)
    {
        if (!fTracks[held].TryHold())
        {
            while (held > 0)
                fTracks[--held].ReleaseHold();
            return false;
        }
    }
    return true;
}

void APattern::ReleaseHold()
{
    for (const ATrack& track : fTracks)
        track.ReleaseHold();
}

void APattern::DequeueEvents()
{
    Core::ClearPlayingNotes();
    if (AMidiOutput* output = AMidiOutput::Installed())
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
    ABeatClock* clock = ABeatClock::Installed();
    return clock != nullptr ? clock->CurrentTimeAsTicks() : 0;
}

double APattern::FramesPerTick() const
{
    const double ticksPerSecond = static_cast<double>(Ppq()) * static_cast<double>(Tempo()) / 60.0;
    return ticksPerSecond > 0.0 ? static_cast<double>(Core::SampleRate()) / ticksPerSecond : 0.0;
}

float APattern::LengthInFrames(bool useCache)
{
    if (useCache && fCachedFrames.load() != -1.0f)
        return fCachedFrames.load();
    fCachedFrames = static_cast<float>(FramesPerTick() * static_cast<double>(LengthInTicks(useCache)));
    return fCachedFrames.load();
}

// Both conversions reckon in double precision from the tick count, so that long patterns
// and late positions keep their frames exact.
unsigned long APattern::TicksToFrames(float ticks)
{
    if (LengthInTicks(true) <= 0)
        return 0;
    const double frames = static_cast<double>(ticks) * FramesPerTick();
    return frames > 0.0 ? static_cast<unsigned long>(frames) : 0;
}

float APattern::FramesToTicks(unsigned long frames)
{
    const long ticks = LengthInTicks(true);
    const double framesPerTick = FramesPerTick();
    const double length = framesPerTick * static_cast<double>(ticks);
    const unsigned long whole = length >= 1.0 ? static_cast<unsigned long>(length) : 0;
    if (ticks <= 0 || whole == 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(frames % whole) / framesPerTick);
}

void APattern::MarkCachesStale()
{
    const long bars = BarsOfTracks();
    fCachedBars = static_cast<int32_t>(bars);
    StoreTicks(bars);
    fCachedFrames = -1.0f;
}
