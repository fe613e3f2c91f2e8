// The song as the transport plays it: the playback step on the audio thread, the work it
// leaves for the port timer, the lengths and the play position.

#include "firmware/modes/song/model/ASong.h"

#include "engine/core/engine/Vozozuzu.h"
#include "engine/core/facade/Core.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/midi/ATimeSignature.h"
#include "firmware/midi/APortTimer.h"

#include <iterator>

namespace
{
    // Period of the relay timer client that StartRelay registers.
    constexpr unsigned long kRelayPeriodMs = 2;
}

// A null length returns at once, like a held lock.
void ASong::QueueEvents(long position, long* length, long queueTick, bool offGrid)
{
    // Audio thread: an edit holding the list skips this stretch.
    std::unique_lock<std::recursive_mutex> lock(fEntryLock, std::try_to_lock);
    if (!lock.owns_lock() || length == nullptr)
        return;
    // When the current entry is not a loaded one, playback moves to the first loaded entry. With
    // none at all, a length of 0 tells the caller there is nothing to play.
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
        RememberCurrentValues();
        // The audio thread only marks work here; RunDeferredWork does the broadcasting later.
        Defer(kBroadcastBeatData);
    }
    APattern& pattern = fCurrentEntry->GetPattern();
    // exchange clears the flag in the same step that reads it, so a loop reported by
    // SetPatternHasLooped counts once.
    if (fEntryLooped.exchange(false) || pattern.MediaHasLooped())
    {
        pattern.SetPatternHasLooped(false);
        fCurrentEntry->IncrementRepeat();
        Defer(kResetControlValues);
        // The entry advances on the loop that takes its current repeat past its repeat count.
        if (fCurrentEntry->GetCurrentRepeat() > fCurrentEntry->GetRepeatCount())
        {
            fCurrentEntry->ResetRepeat();
            auto next = std::next(fCurrentEntry);
            // Unloaded entries are skipped, but the search stops at the end entry.
            while (next != fEntries.end() && !next->IsEndEntry() && !next->IsLoaded())
                ++next;
            bool wrapped = false;
            // Past the last loaded entry, the song wraps to the first loaded entry (or the list's
            // start if none). It then marks itself looped and stops the core. The stop event is
            // posted later unless an export is ending on this loop.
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
                // The new entry's meter counts from its first tick: the deferred broadcast
                // would reach the engine's clock after it, which then kept the old meter for
                // a whole bar. Plain stores, safe here.
                const ATimeSignature meter = fCurrentEntry->GetPattern().TimeSig();
                ABeatClock::SetMeasureLength(static_cast<unsigned long>(meter.MeasureLength()));
                ABeatClock::SetBeatNote(meter.BeatNoteValue());
                if (D2Urod::Vozozuzu* engine = D2Urod::Vozozuzu::instance_if_any())
                {
                    engine->SetBeatsPerMeasure(meter.MeasureLength());
                    engine->SetMeterDenominator(meter.BeatNoteValue());
                }
            }
            // The clock restarts for the new entry, and the length becomes one beat at the
            // remembered ticks-per-beat. After a wrap or at the list's end nothing is queued.
            // Otherwise the new entry queues that length from position 0 below.
            if (ABeatClock* clock = AFirmware::BeatClockSingleton())
                clock->Reset();
            position = 0;
            *length = fCurrentTicksPerBeat.load();
            if (wrapped || fCurrentEntry == fEntries.end())
                return;
        }
    }
    fCurrentEntry->GetPattern().QueueEvents(position, length, queueTick, offGrid);
}

void ASong::RunDeferredWork()
{
    // The work bits are tested independently, so several kinds of work may be pending at once and
    // run in this order.
    const int work = TakeDeferredWork();
    if (work == kNoWork)
        return;
    if ((work & kResetControlValues) != 0)
        Core::ResetControlValues();
    if ((work & kBroadcastBeatData) != 0)
    {
        // The broadcast reads the entries, so here, off the audio thread, it waits for the lock.
        const std::lock_guard<std::recursive_mutex> lock(fEntryLock);
        BroadcastTempoAndSignature(true);
    }
    if ((work & kPostStop) != 0)
        AFirmware::getInstance()->AddEvent(AFirmwareEvent(FirmwareEventType::Stop, nullptr, 0, nullptr, 0));
}

void ASong::StartRelay()
{
    APortTimer* timer = APortTimer::FirmwareTimer();
    // The relay is registered at most once. If adding it throws, playback goes on without it.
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

// Each length sums the loaded entries' pattern length times their repeat count. For example, a
// 4-bar pattern repeated 2 times plus an 8-bar pattern once gives 16 bars.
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
    const std::lock_guard<std::recursive_mutex> lock(fEntryLock);
    long ticks = 0;
    for (auto it = fEntries.begin(); it != fEntries.end(); ++it)
        if (EntryIsLoaded(it))
            ticks += it->GetPattern().LengthInTicks(cached) * it->GetRepeatCount();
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
    // These getters may run on the audio thread. When the lock is busy, or there is no current
    // entry, they return the last remembered atomic value instead of waiting.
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

// The position is every full entry before the current one, plus the current entry's completed
// repeats (current repeat minus one), plus the clock's position. For example, A at 384 ticks
// twice, then B at 768 ticks on repeat 2 with the clock at 100, gives 768+768+100 = 1636.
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
    if (const ABeatClock* clock = AFirmware::BeatClockSingleton())
        ticks += clock->CurrentTimeAsTicks();
    return ticks;
}

// The repeat and any pending loop flag are cleared under the lock, and the broadcast runs after it
// is released.
void ASong::OnSeekToBeginning()
{
    {
        const std::lock_guard<std::recursive_mutex> lock(fEntryLock);
        if (fCurrentEntry != fEntries.end())
            fCurrentEntry->ResetRepeat();
        fEntryLooped = false;
    }
    BroadcastCurrentBeatData(false);
}

bool ASong::GetTerminateExportOnLoop()
{
    // True only when export termination was requested and the song has already wrapped once.
    return fTerminateExportOnLoop.load() && fHasLooped.load();
}

void ASong::SetPatternHasLooped(bool looped)
{
    // Read and cleared by the next QueueEvents, which treats it like a pattern loop.
    fEntryLooped = looped;
}
