#include "firmware/modes/system/ASystemSettings.h"

#include "engine/core/Core.h"
#include "engine/core/CorePluginMode.h"
#include "engine/model/LocalFileMng.h"
#include "firmware/core/AFirmware.h"
#include "firmware/midi/AMidiInput.h"
#include "firmware/midi/AMidiOutput.h"

#include <tinyxml.h>

#include <cstdlib>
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

ASystemSettings::ASystemSettings() : fMasterVolume(kDefaultMasterVolume)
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
    return *this;
}

ASystemSettings::~ASystemSettings() = default;

void ASystemSettings::UseDefaultSettings()
{
    fMasterVolume = kDefaultMasterVolume;
}

bool ASystemSettings::ReadPersistentSettings(TiXmlNode& node)
{
    fMasterVolume = ReadFloat(node, "MasterVolume", kDefaultMasterVolume);
    return true;
}

bool ASystemSettings::WritePersistentSettings(TiXmlElement& node)
{
    WriteFloat(node, "MasterVolume", fMasterVolume);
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
    Core::SetMasterVolume(fMasterVolume);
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
