/*
 * Forwards transport, tempo, metronome and tick-clock calls to the engine singleton, mostly one
 * call each. Calls that may come after CleanUp or on the audio thread reach the engine through
 * EngineUnlessCleanedUp or Vozozuzu::instance_if_any and, without one, do nothing or return false,
 * 0 or true as suits the question. The rest use GetEngine. Only SetBpm takes the facade's
 * sequencer lock, and the click's switch and volume are written straight into the engine
 * preferences.
 */
#include "engine/core/facade/Core.h"

#include "engine/core/engine/AGlobals.h"
#include "engine/core/facade/CoreAccess.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/prefs/Preferences.h"

#include <chrono>
#include <thread>

namespace Core
{
void Start(bool variableMeter)
{
    GetEngine()->StartMetronome(variableMeter);
    GetEngine()->sequencer_play();
}

void Stop()
{
    // Nothing plays once the engine is gone.
    if (EngineUnlessCleanedUp() == nullptr)
        return;
    GetEngine()->sequencer_stop();
    GetEngine()->StopMetronome();
}

bool Stopped()
{
    D2Urod::Vozozuzu* engine = EngineUnlessCleanedUp();
    return engine == nullptr || engine->sequencer_stopped();
}

bool Playing()
{
    D2Urod::Vozozuzu* engine = EngineUnlessCleanedUp();
    return engine != nullptr && engine->getState() == D2Urod::kEngineStatePlaying;
}

bool WaitUntilStopped(int timeoutMs)
{
    // The deadline is fixed once. With a timeout of 0 or less the state is still checked once:
    // true if not playing, else false.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        D2Urod::Vozozuzu* engine = EngineUnlessCleanedUp();
        if (engine == nullptr || engine->getState() != D2Urod::kEngineStatePlaying)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Polls every 100 microseconds, so the default 2000 ms allows about 20000 checks.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

void StartAudioStreaming()
{
    GetEngine()->StartAudioStreaming();
}

void StopAudioStreaming()
{
    if (D2Urod::Vozozuzu* engine = EngineUnlessCleanedUp())
        engine->StopAudioStreaming();
}

void SetSeekSampleOffset(unsigned frames)
{
    GetEngine()->SetSeekSampleOffset(frames);
}

unsigned FrameCount()
{
    D2Urod::Vozozuzu* engine = EngineUnlessCleanedUp();
    // Without an engine this is 0, the same as a transport standing at frame 0.
    return engine != nullptr ? static_cast<unsigned>(engine->getTotalFrames()) : 0;
}

uint64_t StillFrames()
{
    // These use instance_if_any rather than GetEngine, so without an engine they give 0.
    const D2Urod::Vozozuzu* engine = D2Urod::Vozozuzu::instance_if_any();
    return engine != nullptr ? engine->GetStillFrames() : 0;
}

double OutputLatencyMs()
{
    const D2Urod::Vozozuzu* engine = D2Urod::Vozozuzu::instance_if_any();
    // The engine reports seconds: 0.0058 becomes 5.8 ms.
    return engine != nullptr ? engine->GetOutputLatency() * 1000.0 : 0.0;
}

float Bpm()
{
    return GetEngine()->GetBpm();
}

void SetBpm(float bpm)
{
    // The engine is reached before the lock is touched.
    D2Urod::Vozozuzu* engine = GetEngine();
    FacadeSequencerLock lock("Core::SetBpm");
    // The lock is released when it leaves scope, right after the tempo is set.
    engine->setBPM(bpm);
}

int GetPpq()
{
    return GetEngine()->GetPpq();
}

void SetPpq(int ppq)
{
    GetEngine()->SetPpq(ppq);
}

int GetTicksPerBeat()
{
    return GetEngine()->GetTicksPerBeat();
}

int GetMetronomeTick()
{
    return GetEngine()->GetMetronomeTick();
}

void SetMetronomePos(long tick)
{
    // The tick is narrowed to int for Seek.
    GetEngine()->Seek(static_cast<int>(tick));
}

void SetMeasureLength(long beats)
{
    GetEngine()->SetBeatsPerMeasure(static_cast<int>(beats));
}

void SetBeatNote(long beatNote)
{
    GetEngine()->SetMeterDenominator(static_cast<int>(beatNote));
}

void StartBarInMeter(long beats, long beatNote, long tick)
{
    // The audio thread never makes the engine.
    if (D2Urod::Vozozuzu* engine = D2Urod::Vozozuzu::instance_if_any())
        engine->StartBarInMeter(static_cast<int>(beats), static_cast<int>(beatNote), static_cast<int>(tick));
}

void SetMetronomePreRoll(int bars)
{
    GetEngine()->SetMetronomePreRoll(bars);
}

void StartMetronome()
{
    GetEngine()->StartMetronome(false);
}

void StopMetronome()
{
    if (D2Urod::Vozozuzu* engine = EngineUnlessCleanedUp())
        engine->StopMetronome();
}

bool UseInternalMetronome()
{
    return GetEngine()->UseInternalTickClock();
}

bool SetMetronome(AVozozuzuClock* clock)
{
    return GetEngine()->SetTickClock(clock);
}

void NotifyOnBeatType(int beatType)
{
    GetEngine()->NotifyOnBeatType(beatType);
}

float FramesPerTick()
{
    return GetEngine()->getFramesPerTick();
}

void UseMetronome(bool on)
{
    // Written straight into the shared preferences, with no lock taken here.
    D2Urod::Preferences::getInstance()->m_bUseMetronome = on;
}

void SetMetronomeVolume(float volume)
{
    D2Urod::Preferences::getInstance()->m_fMetronomeVolume = volume;
}
}
