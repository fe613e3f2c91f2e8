#include "firmware/modes/system/ASystemSettings.h"

#include "engine/core/Core.h"
#include "engine/core/CorePluginMode.h"
#include "base/xml/LocalFileMng.h"
#include "firmware/core/AFirmware.h"
#include "firmware/midi/AMidiInput.h"
#include "firmware/midi/AMidiOutput.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <sstream>

namespace
{
    constexpr float kDefaultMasterVolume = 1.0f;

    // The leading decimal number of the text, 0 when there is none; the default for a missing
    // or empty key.
    float ReadFloat(const TiXmlNode& node, const char* key, float fallback)
    {
        const std::string text = D2Urod::LocalFileMng::readXmlString(&node, key, "", true, false);
        if (text.empty())
            return fallback;
        return std::strtof(text.c_str(), nullptr);
    }

    void WriteFloat(TiXmlNode& node, const char* key, float value)
    {
        std::ostringstream text;
        text << value;
        D2Urod::LocalFileMng::writeXmlString(&node, key, text.str());
    }
}

ASystemSettings::ASystemSettings()
    : fMasterVolume(kDefaultMasterVolume), fUserDataPath(AHardwareFileManager::DefaultUserDataPath())
{
}

ASystemSettings::ASystemSettings(const ASystemSettings& other)
{
    *this = other;
}

ASystemSettings& ASystemSettings::operator=(const ASystemSettings& other)
{
    fInitializationErrors = other.fInitializationErrors;
    fMasterVolume = other.fMasterVolume;
    fBeatIndicator = other.fBeatIndicator.load();
    fClockOut = other.fClockOut.load();
    fSlaveToExternalTempo = other.fSlaveToExternalTempo.load();
    fMidiRootNote = other.fMidiRootNote.load();
    fMidiInputShouldTranspose = other.fMidiInputShouldTranspose.load();
    fMidiInputDevice = other.fMidiInputDevice;
    fMidiOutputDevice = other.fMidiOutputDevice;
    fExportBitDepth = other.fExportBitDepth;
    fSamplingBitDepth = other.fSamplingBitDepth;
    fDefaultPpq = other.fDefaultPpq.load();
    fPitchBendRange = other.fPitchBendRange.load();
    fPitchBendMode = other.fPitchBendMode.load();
    fMultiTimbral = other.fMultiTimbral.load();
    fInputGain = other.fInputGain.load();
    fInputConfiguration = other.fInputConfiguration.load();
    fRecordConfiguration = other.fRecordConfiguration.load();
    fInputFreakSend = other.fInputFreakSend.load();
    fInputDelaySend = other.fInputDelaySend.load();
    fInputVerbSend = other.fInputVerbSend.load();
    const std::string path = other.UserDataPath();
    const std::lock_guard<std::mutex> lock(fUserDataPathLock);
    fUserDataPath = path;
    return *this;
}

ASystemSettings::~ASystemSettings() = default;

void ASystemSettings::UseDefaultSettings()
{
    fMasterVolume = kDefaultMasterVolume;
    const std::lock_guard<std::mutex> lock(fUserDataPathLock);
    fUserDataPath = AHardwareFileManager::DefaultUserDataPath();
}

bool ASystemSettings::ReadPersistentSettings(TiXmlNode& node)
{
    const float volume = ReadFloat(node, "MasterVolume", kDefaultMasterVolume);
    fMasterVolume = std::isfinite(volume) ? std::min(kMaxMasterVolume, std::max(0.0f, volume)) : kDefaultMasterVolume;
    const std::string path = D2Urod::LocalFileMng::readXmlString(&node, "DataFolderPath",
                                                                 AHardwareFileManager::DefaultUserDataPath(), true, false);
    const std::lock_guard<std::mutex> lock(fUserDataPathLock);
    fUserDataPath = path.empty() ? AHardwareFileManager::DefaultUserDataPath() : path;
    return true;
}

bool ASystemSettings::WritePersistentSettings(TiXmlElement& node)
{
    WriteFloat(node, "MasterVolume", fMasterVolume);
    D2Urod::LocalFileMng::writeXmlString(&node, "DataFolderPath", UserDataPath());
    return true;
}

bool ASystemSettings::ReadPersistentSettings(TiXmlElement* node)
{
    return node != nullptr && ReadPersistentSettings(static_cast<TiXmlNode&>(*node));
}

bool ASystemSettings::WritePersistentSettings(TiXmlElement* node)
{
    return node != nullptr && WritePersistentSettings(*node);
}

void ASystemSettings::Apply()
{
    fInitializationErrors.clear();
    // The MIDI ports named by the settings; "none" opens nothing.
    if (AMidiInput* input = AFirmware::MidiInputSingleton())
    {
        if (input->Open(fMidiInputDevice) == -1 && fMidiInputDevice != "none")
            fInitializationErrors.push_back("Could not open midi input device: " + fMidiInputDevice);
    }
    if (AMidiOutput* output = AFirmware::MidiOutputSingleton())
    {
        if (output->Open(fMidiOutputDevice) == -1 && fMidiOutputDevice != "none")
            fInitializationErrors.push_back("Could not open midi output device: " + fMidiOutputDevice);
    }
    AFirmware::getInstance()->SlaveToExternalTempo(ShouldSlaveToExternalTempo());
    AFirmware::getInstance()->SendClock(MidiClockOut() == kClockOutMidiClock);
    // The user store moves to the saved folder; no UserDataPathChange is posted here.
    if (AHardwareFileManager* manager = AFirmware::HardwareFileManagerSingleton())
    {
        try
        {
            manager->SetUserDataPath(UserDataPath());
        }
        catch (const std::exception& e)
        {
            // The program runs on without a user store and says why.
            fInitializationErrors.push_back(e.what());
        }
    }
    Core::SetMasterVolume(fMasterVolume);
}

std::string ASystemSettings::UserDataPath() const
{
    const std::lock_guard<std::mutex> lock(fUserDataPathLock);
    return fUserDataPath;
}

bool ASystemSettings::SetUserDataPath(std::string path)
{
    {
        const std::lock_guard<std::mutex> lock(fUserDataPathLock);
        fUserDataPath = path;
    }
    bool moved = true;
    if (AHardwareFileManager* manager = AFirmware::HardwareFileManagerSingleton())
    {
        try
        {
            manager->SetUserDataPath(path);
        }
        catch (...)
        {
            moved = false;
        }
    }
    // The modes refresh what they show of the user store either way.
    AFirmware::getInstance()->AddEvent(AFirmwareEvent(UserDataPathChange, nullptr, 0, nullptr, kNoModifiers));
    return moved;
}

void ASystemSettings::SetMasterVolume(float volume)
{
    fMasterVolume = volume;
    AFirmware::getInstance()->AddEvent(AFirmwareEvent(FirmwareEventType::MasterVolume, new float(volume), 0, nullptr, kNoModifiers));
}

bool ASystemSettings::IsPlugInMode() const
{
    return Core::IsPluginMode();
}
