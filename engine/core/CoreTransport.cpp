/*
 * Transport, tempo and metronome calls of the engine facade, each forwarding to the Vozozuzu
 * engine, the AudioEngine lock or the preferences. GetEngine turns a missing engine into an
 * AEngineException, so every call that goes through it may throw.
 */
#include "engine/core/CoreTransport.h"

#include "engine/core/AudioEngine.h"
#include "engine/core/AGlobals.h"
#include "engine/core/EngineLock.h"
#include "engine/core/Vozozuzu.h"
#include "engine/prefs/Preferences.h"
#include "engine/sampler/Sampler.h"
#include "firmware/core/AEngineException.h"

#include <chrono>
#include <thread>

namespace Core
{
D2Urod::Vozozuzu* GetEngine()
{
    D2Urod::Vozozuzu* engine = D2Urod::Vozozuzu::get_instance();
    if (engine == nullptr)
        throw AEngineException("Failed to get engine instance.");
    return engine;
}

void Lock(const char* name)
{
    D2Urod::AudioEngine::get_instance()->lock(name);
}

void Unlock()
{
    D2Urod::AudioEngine::get_instance()->unlock();
}

void Start(bool variableMeter)
{
    GetEngine()->StartMetronome(variableMeter);
    GetEngine()->sequencer_play();
}

void Stop()
{
    GetEngine()->sequencer_stop();
    GetEngine()->StopMetronome();
}

bool Stopped()
{
    return GetEngine()->sequencer_stopped();
}

void WaitUntilStopped()
{
    // Polls every 100 microseconds with no time limit; returns at once when the engine is not
    // playing.
    while (GetEngine()->getState() == D2Urod::kEngineStatePlaying)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

void StartAudioStreaming()
{
    GetEngine()->StartAudioStreaming();
}

void StopAudioStreaming()
{
    GetEngine()->StopAudioStreaming();
}

float Bpm()
{
    return GetEngine()->GetBpm();
}

void SetBpm(float bpm)
{
    // The engine is fetched before locking, so a throw from GetEngine leaves the lock untaken.
    D2Urod::Vozozuzu* engine = GetEngine();
    Lock("Core::SetBpm");
    engine->setBPM(bpm);
    Unlock();
}

int GetPpq()
{
    return GetEngine()->GetPpq();
}

void SetPpq(int ppq)
{
    GetEngine()->SetPpq(ppq);
}

int GetMetronomeTick()
{
    return GetEngine()->GetMetronomeTick();
}

void SetMetronomePos(long tick)
{
    // The tick is narrowed to int on the way in.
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

void SetMetronomePreRoll(int bars)
{
    GetEngine()->SetMetronomePreRoll(bars);
}

void UseMetronome(bool on)
{
    // QueueClick reads both preferences at every click, so a change is heard from the next click
    // on.
    D2Urod::Preferences::getInstance()->m_bUseMetronome = on;
}

void SetMetronomeVolume(float volume)
{
    D2Urod::Preferences::getInstance()->m_fMetronomeVolume = volume;
}

void TerminateExport()
{
}

void ClearPlayingNotes()
{
    D2Urod::AudioEngine* engine = D2Urod::AudioEngine::get_instance();
    // EngineLock releases on leaving the scope, also when the sampler throws.
    D2Urod::EngineLock lock("Core::ClearPlayingNotes");
    if (D2Urod::Sampler* sampler = engine->get_sampler())
        sampler->stop_playing_all_notes();
}

void ResetControlValues()
{
    D2Urod::Vozozuzu* engine = GetEngine();
    Lock("Reset control values");
    engine->clearControlEventQueue();
    if (D2Urod::Sampler* sampler = D2Urod::AudioEngine::get_instance()->get_sampler())
        sampler->ResetControlValues();
    Unlock();
}
}
