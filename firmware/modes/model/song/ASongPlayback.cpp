// The song as the transport plays it: the playback step on the audio thread, the work it
// leaves for the port timer, the lengths and the play position.

#include "firmware/modes/model/song/ASong.h"

#include "engine/core/engine/Vozozuzu.h"
#include "engine/core/facade/Core.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/midi/ATimeSignature.h"
#include "firmware/core/events/APortTimer.h"
#include "firmware/modes/system/ASystemSettings.h"

#include <algorithm>
#include <iterator>

namespace
{
    constexpr unsigned long kRelayPeriodMs = 2;
}

void ASong::QueueEvents(long position, long* length, long queueTick, bool offGrid)
{
    if (length == nullptr)
        return;
    // Audio thread: while an edit holds the list the stretch is not queued and covers no
    // ticks; a later call queues it, a little late, before its own.
    std::unique_lock<std::recursive_mutex> lock(fEntryLock, std::try_to_lock);
    if (!lock.owns_lock())
    {
        const long tick = position - fClockAhead.load();
        if (fMissedTick.load() < 0 && tick >= 0 && (offGrid || tick % std::max(1L, fCurrentInterval.load()) == 0))
            fMissedTick = tick;
        *length = 0;
        return;
    }
    if (!EntryIsLoaded(fCurrentEntry))
    {
        // Entries whose pattern could not be loaded are passed over.
        auto first = fEntries.begin();
        while (first != fEntries.end() && !EntryIsLoaded(first))
            ++first;
        if (first == fEntries.end())
        {
            *length = 0;
            return;
        }
        fCurrentEntry = first;
        fCurrentEntry->ResetRepeat();
        fMissedTick = -1;
        RememberCurrentValues();
        Defer(kBroadcastBeatData);
    }
    // The tick within the current pass; a pass ends once the play position reaches its
    // pattern's length.
    long tick = position - fClockAhead.load();
    const long passLength = fCurrentEntry->GetPattern().LengthInTicks(true);
    const long caughtUp = CatchUp(std::min(tick, passLength), queueTick);
    queueTick += caughtUp;
    if (passLength > 0 && tick >= passLength)
    {
        fClockAhead += passLength;
        tick -= passLength;
        if (!EndPass())
        {
            *length = caughtUp + fCurrentTicksPerBeat.load();
            return;
        }
        // The entry's tempo starts with its first tick: the deferred broadcast would reach
        // the engine a cycle or more after it.
        const ASystemSettings* settings = ASystemSettings::Installed();
        if (!(settings != nullptr && settings->ShouldSlaveToExternalTempo()))
            if (D2Urod::Vozozuzu* engine = D2Urod::Vozozuzu::instance_if_any())
                engine->SetBpmAtTick(fCurrentEntry->GetPattern().Tempo(),
                                     static_cast<int>(queueTick - std::max(0L, tick)));
    }
    if (caughtUp > 0 && !offGrid && tick % std::max(1L, fCurrentInterval.load()) != 0)
    {
        // Off the grid: the stretches caught up are all this call covers.
        *length = caughtUp;
        return;
    }
    fCurrentEntry->GetPattern().QueueEvents(tick < 0 ? 0 : tick, length, queueTick, offGrid);
    *length += caughtUp;
}

bool ASong::TryHold()
{
    if (!fEntryLock.try_lock())
        return false;
    APattern* pattern = fCurrentEntry != fEntries.end() && fCurrentEntry->IsLoaded() ? &fCurrentEntry->GetPattern()
                                                                                     : nullptr;
    if (pattern != nullptr && !pattern->TryHold())
    {
        fEntryLock.unlock();
        return false;
    }
    fHeldPattern = pattern;
    return true;
}

void ASong::ReleaseHold()
{
    if (fHeldPattern != nullptr)
        fHeldPattern->ReleaseHold();
    fHeldPattern = nullptr;
    fEntryLock.unlock();
}

long ASong::CatchUp(long tick, long queueTick)
{
    long missed = fMissedTick.exchange(-1);
    if (missed < 0 || missed >= tick || tick - missed > fCurrentPpq.load() * 4)
        return 0;
    APattern& pattern = fCurrentEntry->GetPattern();
    long covered = 0;
    while (missed < tick)
    {
        long stretch = 0;
        pattern.QueueEvents(missed, &stretch, queueTick + covered, true);
        if (stretch <= 0)
            break;
        covered += stretch;
        missed += stretch;
    }
    return covered;
}

bool ASong::EndPass()
{
    APattern& pattern = fCurrentEntry->GetPattern();
    pattern.SetPatternHasLooped(false);
    fCurrentEntry->IncrementRepeat();
    Defer(kResetControlValues);
    if (fCurrentEntry->GetCurrentRepeat() <= fCurrentEntry->GetRepeatCount())
    {
        fTicksBeforePass += fCurrentLength.load();
        return true;
    }
    fCurrentEntry->ResetRepeat();
    auto next = std::next(fCurrentEntry);
    while (next != fEntries.end() && !next->IsEndEntry() && !next->IsLoaded())
        ++next;
    bool wrapped = false;
    if (!EntryIsLoaded(next))
    {
        next = fEntries.begin();
        while (next != fEntries.end() && !EntryIsLoaded(next))
            ++next;
        if (next == fEntries.end())
            next = fEntries.begin();
        fHasLooped = true;
        Core::Stop();
        if (!GetTerminateExportOnLoop())
            Defer(kPostStop);
        wrapped = true;
    }
    fCurrentEntry = next;
    if (fCurrentEntry != fEntries.end())
        fCurrentEntry->ResetRepeat();
    RememberCurrentValues();
    Defer(kBroadcastBeatData);
    if (EntryIsLoaded(fCurrentEntry))
    {
        // The new entry's meter counts from its first tick: the deferred broadcast would reach
        // the engine's clock after it, which then kept the old meter for a whole bar. Plain
        // stores, safe here.
        const ATimeSignature meter = fCurrentEntry->GetPattern().TimeSig();
        ABeatClock::SetMeasureLength(static_cast<unsigned long>(meter.MeasureLength()));
        ABeatClock::SetBeatNote(meter.BeatNoteValue());
        if (D2Urod::Vozozuzu* engine = D2Urod::Vozozuzu::instance_if_any())
        {
            engine->SetBeatsPerMeasure(meter.MeasureLength());
            engine->SetMeterDenominator(meter.BeatNoteValue());
        }
    }
    return !wrapped && fCurrentEntry != fEntries.end();
}

void ASong::RunDeferredWork()
{
    const int work = TakeDeferredWork();
    if (work == kNoWork)
        return;
    if ((work & kResetControlValues) != 0)
        Core::ResetControlValues();
    if ((work & kBroadcastBeatData) != 0)
    {
        const std::lock_guard<std::recursive_mutex> lock(fEntryLock);
        BroadcastTempoAndSignature(true);
    }
    if ((work & kPostStop) != 0)
        AFirmwareServices::Post(AFirmwareEvent(FirmwareEventType::Stop, nullptr, 0, nullptr, 0));
}

void ASong::StartRelay()
{
    APortTimer* timer = APortTimer::FirmwareTimer();
    if (timer == nullptr || timer->HasTimerClient(&fRelay))
        return;
    try
    {
        timer->AddTimerClient(&fRelay, kRelayPeriodMs);
    }
    catch (const std::exception&)
    {
        // Without the timer the song still plays; the end's Stop then comes from nobody.
    }
}

void ASong::DequeueEvents()
{
    Core::ClearPlayingNotes();
}

long ASong::LengthInBars(bool cached)
{
    const std::lock_guard<std::recursive_mutex> lock(fEntryLock);
    long bars = 0;
    for (auto it = fEntries.begin(); it != fEntries.end(); ++it)
        if (EntryIsLoaded(it))
            bars += it->GetPattern().LengthInBars(cached) * it->GetRepeatCount();
    return bars;
}

long ASong::LengthInTicks(bool cached)
{
    // The cached length needs no lock: the transport asks for it on every beat.
    if (cached && fCachedTicks.load() >= 0)
        return fCachedTicks.load();
    const std::lock_guard<std::recursive_mutex> lock(fEntryLock);
    long ticks = 0;
    for (auto it = fEntries.begin(); it != fEntries.end(); ++it)
        if (EntryIsLoaded(it))
            ticks += it->GetPattern().LengthInTicks(cached) * it->GetRepeatCount();
    fCachedTicks = ticks;
    return ticks;
}

float ASong::LengthInFrames(bool cached)
{
    const std::lock_guard<std::recursive_mutex> lock(fEntryLock);
    float frames = 0.0f;
    for (auto it = fEntries.begin(); it != fEntries.end(); ++it)
        if (EntryIsLoaded(it))
            frames += it->GetPattern().LengthInFrames(cached) * static_cast<float>(it->GetRepeatCount());
    return frames;
}

long ASong::CurrentPatternLengthInTicks(bool cached)
{
    std::unique_lock<std::recursive_mutex> lock(fEntryLock, std::try_to_lock);
    if (!lock.owns_lock())
        return fCurrentLength.load();
    if (!EntryIsLoaded(fCurrentEntry))
        return 0;
    return fCurrentEntry->GetPattern().LengthInTicks(cached);
}

long ASong::TicksPerBeat(long value)
{
    std::unique_lock<std::recursive_mutex> lock(fEntryLock, std::try_to_lock);
    if (!lock.owns_lock() || fCurrentEntry == fEntries.end())
        return fCurrentTicksPerBeat.load();
    return fCurrentEntry->GetPattern().TicksPerBeat(value);
}

long ASong::GetQueueingInterval()
{
    std::unique_lock<std::recursive_mutex> lock(fEntryLock, std::try_to_lock);
    if (!lock.owns_lock() || fCurrentEntry == fEntries.end())
        return fCurrentInterval.load();
    return fCurrentEntry->GetPattern().GetQueueingInterval();
}

long ASong::CurrentTimeAsTicks()
{
    long ticks = 0;
    {
        const std::lock_guard<std::recursive_mutex> lock(fEntryLock);
        for (auto it = fEntries.begin(); it != fEntries.end() && it != fCurrentEntry; ++it)
            if (EntryIsLoaded(it))
                ticks += it->GetPattern().LengthInTicks(false) * it->GetRepeatCount();
        if (EntryIsLoaded(fCurrentEntry))
            ticks += fCurrentEntry->GetPattern().LengthInTicks(false) * (fCurrentEntry->GetCurrentRepeat() - 1);
    }
    if (const ABeatClock* clock = ABeatClock::Installed())
        ticks += std::max(0L, clock->CurrentTimeAsTicks() - fClockAhead.load());
    return ticks;
}

long ASong::PlayedTicks() const
{
    long ticks = fTicksBeforePass.load();
    if (const ABeatClock* clock = ABeatClock::Installed())
        ticks += std::max(0L, clock->CurrentTimeAsTicks() - fClockAhead.load());
    return ticks;
}

void ASong::OnSeekToBeginning()
{
    {
        const std::lock_guard<std::recursive_mutex> lock(fEntryLock);
        if (fCurrentEntry != fEntries.end())
            fCurrentEntry->ResetRepeat();
        RememberCurrentValues();
        fClockAhead = 0;
        fMissedTick = -1;
    }
    BroadcastCurrentBeatData(false);
}

bool ASong::GetTerminateExportOnLoop()
{
    return fTerminateExportOnLoop.load() && fHasLooped.load();
}

void ASong::SetPatternHasLooped(bool looped)
{
    // Audio thread, just before the transport winds its beat clock back to 0: the positions
    // it queues from now on are that much smaller. The pass itself ends by its position.
    if (!looped)
        return;
    if (const ABeatClock* clock = ABeatClock::Installed())
        fClockAhead -= clock->CurrentTimeAsTicks();
}
