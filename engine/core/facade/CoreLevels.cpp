/*
 * Forwards levels, meters, device lists and driver settings to the engine, and each call chooses
 * how to treat a missing engine. GetEngine builds the engine or throws, instance_if_any leads to
 * skipping the call or answering empty, and EngineUnlessCleanedUp answers 0 after CleanUp. The two
 * preferred-size setters write only the preferences singleton.
 */
#include "engine/core/facade/Core.h"

#include "engine/core/engine/AudioEngine.h"
#include "engine/core/facade/CoreAccess.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/prefs/Preferences.h"
#include "engine/sampler/Sampler.h"

namespace Core
{
float MasterVolume()
{
    return GetEngine()->MasterVolume();
}

void SetMasterVolume(float volume)
{
    if (D2Urod::Vozozuzu* engine = D2Urod::Vozozuzu::instance_if_any())
        engine->SetMasterVolume(volume);
}

float InputGain()
{
    return GetEngine()->InputGain();
}

void SetInputGain(float gain)
{
    GetEngine()->SetInputGain(gain);
}

float InputPan()
{
    return GetEngine()->InputPan();
}

void SetInputPan(float pan)
{
    GetEngine()->SetInputPan(pan);
}

int InputConfiguration()
{
    return GetEngine()->InputConfiguration();
}

void SetInputConfiguration(int configuration)
{
    GetEngine()->SetInputConfiguration(configuration);
}

void SetInputFxSend(int send, float amount)
{
    // Called only for its check, which throws after CleanUp, before the AudioEngine singleton's
    // sampler is used.
    GetEngine();
    D2Urod::AudioEngine::get_instance()->get_sampler()->SetInputFxSend(send, amount);
}

void EnableExternalInput(bool enabled)
{
    // Returns when instance_if_any gives no engine; the sampler is then null-checked before the
    // input is switched.
    if (D2Urod::Vozozuzu::instance_if_any() == nullptr)
        return;
    if (D2Urod::Sampler* sampler = D2Urod::AudioEngine::get_instance()->get_sampler())
        sampler->EnableExternalInput(enabled);
}

float GetRmsL()
{
    D2Urod::Vozozuzu* engine = EngineUnlessCleanedUp();
    return engine != nullptr ? engine->getRms_L() : 0.0f;
}

float GetRmsR()
{
    D2Urod::Vozozuzu* engine = EngineUnlessCleanedUp();
    return engine != nullptr ? engine->getRms_R() : 0.0f;
}

float GetPeakValueL()
{
    D2Urod::Vozozuzu* engine = EngineUnlessCleanedUp();
    return engine != nullptr ? engine->getMasterPeak_L() : 0.0f;
}

float GetPeakValueR()
{
    D2Urod::Vozozuzu* engine = EngineUnlessCleanedUp();
    return engine != nullptr ? engine->getMasterPeak_R() : 0.0f;
}

std::vector<std::string> GetOutputDeviceList()
{
    return GetEngine()->GetOutputDeviceList();
}

std::vector<std::string> GetInputDeviceList()
{
    return GetEngine()->GetInputDeviceList();
}

std::vector<uint32_t> GetSupportedSampleRates()
{
    return GetEngine()->GetSupportedSampleRates();
}

unsigned SampleRate()
{
    D2Urod::Vozozuzu* engine = EngineUnlessCleanedUp();
    // After CleanUp this gives 0; otherwise it gives the engine's rate as unsigned, for example
    // 48000.
    return engine != nullptr ? static_cast<unsigned>(engine->getSampleRate()) : 0;
}

int SetSampleRate(unsigned rate)
{
    return GetEngine()->SetSampleRate(rate);
}

void SetPreferredSampleRate(unsigned rate)
{
    // The bounds are inclusive, so a rate equal to kMinSampleRate or kMaxSampleRate is kept; any
    // other out-of-range rate changes nothing.
    if (rate >= static_cast<unsigned>(D2Urod::Preferences::kMinSampleRate)
        && rate <= static_cast<unsigned>(D2Urod::Preferences::kMaxSampleRate))
        D2Urod::Preferences::getInstance()->m_nSampleRate = static_cast<int>(rate);
}

int SetBufferSize(unsigned frames)
{
    return GetEngine()->SetBufferSize(frames);
}

void SetPreferredBufferSize(unsigned frames)
{
    // Same inclusive check as for the sample rate, against the buffer-size limits; a value outside
    // them changes nothing.
    if (frames >= static_cast<unsigned>(D2Urod::Preferences::kMinBufferSize)
        && frames <= static_cast<unsigned>(D2Urod::Preferences::kMaxBufferSize))
        D2Urod::Preferences::getInstance()->m_nBufferSize = static_cast<int>(frames);
}

void SetStartupAudioDevices(std::string input, std::string output)
{
    // A static call on the engine class that needs no instance.
    D2Urod::Vozozuzu::SetFirstDevices(input, output);
}

std::string AudioInputDeviceInUse()
{
    // Asked through instance_if_any, so with no engine this gives an empty string rather than an
    // exception.
    D2Urod::Vozozuzu* engine = D2Urod::Vozozuzu::instance_if_any();
    return engine != nullptr ? engine->GetInputDeviceInUse() : std::string();
}

std::string AudioOutputDeviceInUse()
{
    D2Urod::Vozozuzu* engine = D2Urod::Vozozuzu::instance_if_any();
    return engine != nullptr ? engine->GetOutputDeviceInUse() : std::string();
}

int RestartAudioDrivers(std::string input, std::string output)
{
    return GetEngine()->restartDrivers(input, output);
}

int OpenAudioDevices(std::string input, std::string output)
{
    return GetEngine()->openDrivers(input, output);
}
}
