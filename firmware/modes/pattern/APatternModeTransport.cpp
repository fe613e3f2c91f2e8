// Pattern mode's transport: PLAY and STOP with the MIDI realtime messages, seeks (beginning,
// bars, ticks and frames), the tempo (set, tapped, external) and the bar and beat shown.

#include "firmware/modes/pattern/APatternModeController.h"

#include "base/messages/ABroadcaster.h"
#include "base/messages/AFloatMessage.h"
#include "engine/core/engine/AControlEvent.h"
#include "engine/core/facade/CoreNotes.h"
#include "engine/core/facade/CoreTransport.h"
#include "firmware/core/framework/AUndoManager.h"
#include "firmware/core/framework/ValueFormatters.h"
#include "firmware/leds/ALedManager.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/midi/AMidiOutput.h"
#include "firmware/midi/Midi.h"
#include "firmware/modes/model/pattern/commands/AReplacePatternNotesCommand.h"
#include "firmware/modes/model/pattern/AControlEvent.h"
#include "firmware/modes/system/ASystemSettings.h"

#include <boost/shared_ptr.hpp>

#include <cmath>

namespace
{
    constexpr unsigned long kPitchBendController = 1;

    bool SlavedToExternalTempo()
    {
        const ASystemSettings* settings = ASystemSettings::Installed();
        // External tempo counts only outside plug-in mode.
        return settings != nullptr && settings->ShouldSlaveToExternalTempo() && !settings->IsPlugInMode();
    }
}

void APatternModeController::UseMedia(APattern* pattern)
{
    // A pattern reaches the transport only when a beat clock exists. Null is always passed
    // through.
    if (pattern != nullptr && fBeatClock == nullptr)
        return;
    fTransport.SetMedia(pattern);
}

bool APatternModeController::HandlePlay()
{
    // Already running: nothing happens. When slaved, playback is readied but not started here.
    if (fTransport.Started())
        return true;
    ReadyPlayback();
    if (!SlavedToExternalTempo())
        StartPlayback();
    return true;
}

void APatternModeController::ReadyPlayback()
{
    if (ALedManager* leds = ALedManager::Installed())
        leds->BlinkLed("Play", true);
    fTransport.SetPlayRate(1.0f);
    fTransport.Mute(false);
    APattern* pattern = Pattern();
    if (pattern != nullptr)
    {
        pattern->BroadcastTempo();
        // Recording with DubMode 0 stores an undo command for the current track's notes before the
        // pass begins.
        if (fTransport.Recording() && pattern->DubMode() == 0)
        {
            if (AUndoManager* undo = AUndoManager::Installed())
                undo->ExecuteAndAddCommand(new AReplacePatternNotesCommand(pattern, TrackIndex()));
        }
    }
    // ForceLoad can change the pattern, so it is fetched again and handed to the transport if it
    // differs.
    ForceLoad();
    pattern = Pattern();
    if (pattern == nullptr)
        return;
    if (fTransport.GetMedia() != pattern)
        UseMedia(pattern);
    const long position = fTransport.Position();
    // Each track's last pitch bend at the start position is sent, so playback begins with the bend
    // in effect there.
    for (int track = 0; track < APattern::kNumTracks; ++track)
    {
        const AControlEvent bend(kPitchBendController, pattern->LastPitchBendValue(track, position), -1);
        if (D2Urod::AControlEvent* event = bend.CreateVozozuzuControlEvent(track))
            Core::PatternModeControlEvent(boost::shared_ptr<D2Urod::AControlEvent>(event));
    }
}

bool APatternModeController::StartPlayback()
{
    // Sends MIDI Start after a seek that set fSendMidiStart; otherwise Continue at the beat
    // clock's current tick, or 0 without a clock. The flag is then cleared, so later plays
    // continue.
    if (fSendMidiStart)
        Midi::Realtime::SendStart();
    else
        Midi::Realtime::SendContinue(fBeatClock != nullptr ? fBeatClock->CurrentTimeAsTicks() : 0);
    fSendMidiStart = false;
    fTransport.Start(false);
    return fTransport.Started();
}

void APatternModeController::HandleStop(bool dontWait)
{
    // Stop goes out only if the transport was running. The transport waits for the stop unless
    // dontWait is set.
    if (fTransport.Started())
        Midi::Realtime::SendStop();
    fTransport.Stop(!dontWait);
    Core::ResetControlValues();
    APattern* pattern = Pattern();
    if (fTransport.Recording() && pattern != nullptr)
    {
        ExecuteRecordingCaches();
        // Replace mode empties them too, so the next pass takes its own undo snapshot.
        ClearRecordingCaches();
    }
    // Queued events are dropped and MIDI output is flushed, so nothing from the pass sounds after
    // the stop.
    if (pattern != nullptr)
        pattern->DequeueEvents();
    if (AMidiOutput* output = AMidiOutput::Installed())
        output->Flush();
}

void APatternModeController::HandleSeekToBeginning()
{
    const bool started = fTransport.Started();
    if (started)
        fTransport.Stop(true);
    fTransport.SeekToBeginning();
    DisplayCurrentTime();
    Core::ResetControlValues();
    // Restarts directly through the transport, so no MIDI message is sent here. The flag makes the
    // next StartPlayback send Start.
    if (started)
        fTransport.Start(false);
    fSendMidiStart = true;
}

bool APatternModeController::HandleSeekForward()
{
    const bool started = fTransport.Started();
    const bool preroll = fBeatClock != nullptr && fBeatClock->InPreroll();
    if (started)
        fTransport.Stop(true);
    const long tick = fTransport.NextBar();
    // Restarts only in preroll or when the next bar is not tick 0, so wrapping to the beginning
    // leaves playback stopped. The return value tells whether it was running before.
    if (started && (preroll || tick != 0))
        fTransport.Start(false);
    DisplayCurrentTime();
    return started;
}

bool APatternModeController::HandleSeekBackward()
{
    const bool started = fTransport.Started();
    if (started)
        fTransport.Stop(true);
    fTransport.PreviousBar();
    DisplayCurrentTime();
    if (started)
        fTransport.Start(false);
    return fTransport.Started();
}

void APatternModeController::HandleSeekToTick(float tick, bool realtime)
{
    const bool started = fTransport.Started();
    if (started)
        fTransport.Stop(!realtime);
    // Negative ticks become 0. The whole part wraps by the pattern length and the fraction becomes
    // a frame offset: 100.25 on a 96-tick pattern seeks to 4, plus the frames of 0.25 tick.
    const float clamped = tick > 0.0f ? tick : 0.0f;
    const auto whole = static_cast<uint32_t>(clamped);
    const float fraction = clamped - static_cast<float>(whole);
    long position = static_cast<long>(whole);
    unsigned frames = 0;
    if (APattern* pattern = Pattern())
    {
        const long length = pattern->LengthInTicks(realtime);
        if (length > 0)
            position %= length;
        frames = static_cast<unsigned>(pattern->TicksToFrames(fraction));
    }
    fTransport.SeekToTickPosition(position);
    Core::SetSeekSampleOffset(frames);
    // Realtime seeks skip the display update, the control reset and the MIDI Start flag.
    if (!realtime)
    {
        DisplayCurrentTime();
        Core::ResetControlValues();
        fSendMidiStart = true;
    }
    if (started)
        fTransport.Start(false);
}

void APatternModeController::HandleSeekToSample(unsigned int frame, bool realtime)
{
    const bool started = fTransport.Started();
    // Stopping here means HandleSeekToTick sees a stopped transport and does not restart it. This
    // method restarts playback itself afterwards.
    if (started)
        fTransport.Stop(!realtime);
    APattern* pattern = Pattern();
    HandleSeekToTick(pattern != nullptr ? pattern->FramesToTicks(frame) : 0.0f, realtime);
    if (started && !fTransport.Started())
        fTransport.Start(false);
}

void APatternModeController::SetTempo(float bpm, bool external)
{
    APattern* pattern = Pattern();
    // Zero and NaN are rejected. An unchanged tempo is ignored unless it comes from outside.
    if (pattern == nullptr || bpm == 0.0f || std::isnan(bpm))
        return;
    if (bpm == pattern->Tempo() && !external)
        return;
    float announced = bpm;
    // An external tempo is only broadcast, leaving the pattern untouched. Otherwise the tap
    // calculator restarts from bpm and the pattern takes the tempo. The value announced is read
    // back from the pattern.
    if (!external)
    {
        fTempoCalculator.Initialize(bpm);
        pattern->SetTempo(bpm, false);
        announced = pattern->Tempo();
        DisplayTempo(announced);
    }
    ABroadcaster::BroadcastMessage(kMsgTempo, AEnvelope(new AFloatMessage(announced)));
}

void APatternModeController::DisplayTempo(float bpm)
{
    APatternScreen* screen = CurrentScreen();
    if (screen == nullptr)
        return;
    // Seven bytes hold a value such as "120.00" plus its terminator.
    char text[7];
    FloatToString(bpm, 2, text, static_cast<int>(sizeof text));
    const ASystemSettings* settings = ASystemSettings::Installed();
    screen->SetTempo(text, settings != nullptr && settings->ShouldSlaveToExternalTempo());
}

void APatternModeController::HandleTempoButton()
{
    if (!Editing())
        return;
    if (fSelectedPropertyIndex != kTempoField)
        SelectPagePropertyAtIndex(kTempoField);
    // Each press counts as a tap. Once the calculator reports ready, its tempo is applied like a
    // typed one.
    fTempoCalculator.AddTempoEventTime(0, true);
    if (fTempoCalculator.Ready())
        SetTempo(fTempoCalculator.BeatsPerMinuteFromEventTimes(), false);
}

void APatternModeController::DisplayCurrentTime()
{
    APatternScreen* screen = CurrentScreen();
    if (screen == nullptr || fBeatClock == nullptr)
        return;
    const ABeatClock::Time time = fBeatClock->CurrentTime();
    // Room for four bar digits and two beat digits, each with its terminator.
    char bar[5];
    char beat[3];
    BarFormatter(time.bar, bar, static_cast<int>(sizeof bar));
    BeatFormatter(time.beat, beat, static_cast<int>(sizeof beat));
    screen->SetBarAndBeat(bar, beat);
}
