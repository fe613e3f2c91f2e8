#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The engine facade's levels, audio input, meters and audio devices (see Core.h).
namespace Core
{
    float MasterVolume();
    // Nothing when there is no engine yet (the settings push it before the engine exists).
    void SetMasterVolume(float volume);
    float InputGain();
    void SetInputGain(float gain);
    float InputPan();
    void SetInputPan(float pan);
    int InputConfiguration();
    void SetInputConfiguration(int configuration);
    // Send 0 (reverb), 1 (delay) or 2 (freak) of the audio input; other sends are ignored.
    void SetInputFxSend(int send, float amount);
    // Whether the audio input is mixed into the output; nothing when there is no engine yet.
    void EnableExternalInput(bool enabled);

    // The master output's meters; 0 without an engine after CleanUp.
    float GetRmsL();
    float GetRmsR();
    float GetPeakValueL();
    float GetPeakValueR();

    std::vector<std::string> GetOutputDeviceList();
    std::vector<std::string> GetInputDeviceList();
    std::vector<uint32_t> GetSupportedSampleRates();
    // The audio driver's rate; 0 without one.
    unsigned SampleRate();
    // 0 when the driver took the value, otherwise the failure code of its reopen. A device
    // that refuses the rate goes on at its own, which SampleRate() then gives.
    int SetSampleRate(unsigned rate);
    // The rate the next audio driver asks its device for (within the engine's range); the
    // running driver is not touched, and no engine is needed.
    void SetPreferredSampleRate(unsigned rate);
    int SetBufferSize(unsigned frames);
    // The buffer size the next audio driver opens with (within the engine's range); the
    // running driver is not touched, and no engine is needed.
    void SetPreferredBufferSize(unsigned frames);
    // The devices the engine opens first when it is built (input first); nothing once an
    // engine exists.
    void SetStartupAudioDevices(std::string input, std::string output);
    // The devices the audio driver plays and records on now ("none" for a side it left
    // closed); empty when it runs on no device.
    std::string AudioInputDeviceInUse();
    std::string AudioOutputDeviceInUse();
    // Restarts the audio driver on these devices (input first); the driver's connect result.
    int RestartAudioDrivers(std::string input, std::string output);
    // The audio driver on these devices (input first): when it runs on them already, the
    // result of the start that opened them, without closing anything; otherwise a restart.
    int OpenAudioDevices(std::string input, std::string output);
}
