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
    // queueTick is the engine tick of pass tick `from`: the first stretch missed while an edit
    // held the list (queued now, a little late, before this one), or this stretch.
    long from = fMissedTick.exchange(-1);
    if (from < 0 || from > tick)
        from = tick;
    long at = queueTick;
    // Misses more than four quarter notes behind are passed over, not queued.
    const long lateLimit = fCurrentPpq.load() * 4;
    const long passLength = fCurrentEntry->GetPattern().LengthInTicks(true);
    if (passLength > 0 && tick >= passLength)
    {
        if (from < passLength)
        {
            if (tick - from <= lateLimit)
                CatchUp(from, passLength, at);
            at += passLength - from;
            from = passLength;
        }
        fClockAhead += passLength;
        tick -= passLength;
        from -= passLength;
        if (!EndPass())
        {
            *length = at - queueTick + fCurrentTicksPerBeat.load();
            return;
        }
        // The entry's tempo starts with its first tick: the deferred broadcast would reach
        // the engine a cycle or more after it. When that tick has gone by (the list was busy at
        // the bar line) the tempo changes now: the clock never goes back.
        const long passStart = at - from;
        const long now = at + (tick - from);
        const ASystemSettings* settings = ASystemSettings::Installed();
        if (!(settings != nullptr && settings->ShouldSlaveToExternalTempo()))
            if (D2Urod::Vozozuzu* engine = D2Urod::Vozozuzu::instance_if_any())
                engine->SetBpmAtTick(fCurrentEntry->GetPattern().Tempo(), static_cast<int>(std::max(passStart, now)));
    }
    if (from < tick)
    {
        if (tick - from <= lateLimit)
        {
            const long covered = CatchUp(from, tick, at);
            at += covered;
            from += covered;
        }
        else
        {
            at += tick - from;
            from = tick;
        }
        // The stretches caught up reach past this tick, or this tick is off the grid: they are
        // all this call covers.
        if (from > tick || (!offGrid && tick % std::max(1L, fCurrentInterval.load()) != 0))
        {
            *length = at - queueTick;
            return;
        }
    }
    fCurrentEntry->GetPattern().QueueEvents(tick < 0 ? 0 : tick, length, at, offGrid);
    *length += at - queueTick;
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

long ASong::CatchUp(long from, long to, long queueTick)
{
    APattern& pattern = fCurrentEntry->GetPattern();
    long covered = 0;
    while (from + covered < to)
    {
        long stretch = 0;
        pattern.QueueEvents(from + covered, &stretch, queueTick + covered, true);
        if (stretch <= 0)
            break;
        covered += stretch;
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
