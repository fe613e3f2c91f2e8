// The "SystemSettings" node of the settings document: what is written, in writing order, and
// how each value is read back and brought into the range its users accept.

#include "firmware/modes/system/ASystemSettings.h"

#include "engine/core/facade/CoreLevels.h"
#include "engine/core/engine/Vozozuzu.h"
#include "base/xml/LocalFileMng.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

using D2Urod::LocalFileMng;

namespace
{
    // Reads and writes the "SystemSettings" node of the settings document. Small helpers read each
    // key with a fallback and bring it into the range its users accept, by clamping, choosing from
    // a set or flooring at zero. ReadPersistentSettings fills the fields in three groups, MIDI,
    // audio and levels, followed by the remaining keys. ApplyPersistentSettings calls Apply only
    // after a successful read. String fields and the ignored-version list are read and written
    // under fStringLock, and the version list is written last as a child element holding one
    // Version entry per string.
    constexpr const char* kIgnoredVersionsNodeName = "IgnoredVersions";
    constexpr const char* kVersionNodeName = "Version";

    // The leading decimal integer of the text (0 without one), the fallback when the key is
    // missing or empty.
    long long ReadInteger(const TiXmlNode& node, const char* key, long long fallback)
    {
        return LocalFileMng::readXmlInt(&node, key, static_cast<int>(fallback));
    }

    uint32_t ReadClamped(const TiXmlNode& node, const char* key, long long fallback, long long lowest, long long highest)
    {
        // Clamps after reading, so with bounds 0..16 a stored 20 becomes 16 and -3 becomes 0.
        return static_cast<uint32_t>(std::min(highest, std::max(lowest, ReadInteger(node, key, fallback))));
    }

    // Any value that is not negative; a negative one reads as 0.
    uint32_t ReadUnsigned(const TiXmlNode& node, const char* key, uint32_t fallback)
    {
        return static_cast<uint32_t>(std::max(0ll, ReadInteger(node, key, fallback)));
    }

    // The leading decimal number (0 without one); a value that is not finite gives the fallback.
    float ReadFloat(const TiXmlNode& node, const char* key, float fallback)
    {
        const float value = LocalFileMng::readXmlFloat(&node, key, fallback);
        return std::isfinite(value) ? value : fallback;
    }

    bool ReadBool(const TiXmlNode& node, const char* key, bool fallback)
    {
        return LocalFileMng::readXmlBool(&node, key, fallback);
    }

    std::string ReadString(const TiXmlNode& node, const char* key, const std::string& fallback)
    {
        return LocalFileMng::readXmlString(&node, key, fallback, true, false);
    }

    // A value among the offered ones, or the fallback.
    template <size_t N>
    uint32_t ReadChoice(const TiXmlNode& node, const char* key, const int (&choices)[N], int fallback)
    {
        // Only an exact match is kept; for example, a buffer size of 1000 among the offered sizes
        // yields the fallback.
        const long long value = ReadInteger(node, key, fallback);
        for (int choice : choices)
            if (value == choice)
                return static_cast<uint32_t>(choice);
        return static_cast<uint32_t>(fallback);
    }

    // 16 or 24; anything else 16.
    int ReadBitDepth(const TiXmlNode& node, const char* key)
    {
        // A stored 32 or 8 reads as 16.
        return ReadInteger(node, key, 16) == 24 ? 24 : 16;
    }

    // Six significant digits, whatever the program's locale.
    void WriteFloat(TiXmlNode& node, const char* key, float value)
    {
        std::ostringstream text;
        // The classic locale keeps the decimal point a '.', so a file written under a comma locale
        // still reads back. The default precision of six digits preserves 0.316228.
        text.imbue(std::locale::classic());
        text << value;
        LocalFileMng::writeXmlString(&node, key, text.str());
    }

    void WriteInteger(TiXmlNode& node, const char* key, long long value)
    {
        LocalFileMng::writeXmlString(&node, key, std::to_string(value));
    }

    void WriteBool(TiXmlNode& node, const char* key, bool value)
    {
        LocalFileMng::writeXmlBool(&node, key, value);
    }

    void WriteString(TiXmlNode& node, const char* key, const std::string& value)
    {
        LocalFileMng::writeXmlString(&node, key, value);
    }

    // Devices are checked against the engine's lists only once an engine runs; before that
    // (start-up reads the node before the engine exists) Apply checks them.
    std::string KnownDevice(const std::string& name, bool input)
    {
        // With no engine instance the name is returned unchecked, which leaves the check to Apply.
        if (D2Urod::Vozozuzu::instance_if_any() == nullptr)
            return name;
        return ASystemSettings::ValidateAudioDevice(name, input ? Core::GetInputDeviceList() : Core::GetOutputDeviceList());
    }
}

bool ASystemSettings::ReadPersistentSettings(TiXmlElement* node)
{
    // A null element reads as failure; the node overload itself always returns true.
    return node != nullptr && ReadPersistentSettings(static_cast<TiXmlNode&>(*node));
}

bool ASystemSettings::WritePersistentSettings(TiXmlElement* node)
{
    return node != nullptr && WritePersistentSettings(*node);
}

bool ASystemSettings::ApplyPersistentSettings(TiXmlElement& node)
{
    const bool read = ReadPersistentSettings(node);
    // Apply runs only after a successful read, so failed input never reaches the engine or
    // devices.
    if (read)
        Apply();
    return read;
}

bool ASystemSettings::ReadPersistentSettings(TiXmlNode& node)
{
    ReadMidi(node);
    ReadAudio(node);
    ReadLevels(node);
    {
        const std::string pack = ReadString(node, "PlazmPack", "Factory");
        const std::string mode = ReadString(node, "PlazmModeName", "Black");
        SetPlazmMode(pack, mode);
    }
    // When the key is missing, the fallback follows whether the program runs as a plug-in.
    fSlaveToExternalTempo = ReadBool(node, "SlaveToHostTempo", IsPlugInMode());
    // The value is read and discarded; only the key is written for other readers.
    ReadBool(node, "SlaveWrittenBy1.2.4", false); // written for older readers only
    // The stored value is clamped between kClockOutNone and kClockOutMtc.
    fClockOut = ReadClamped(node, "MidiClockOut", kClockOutNone, kClockOutNone, kClockOutMtc);
    ReadIgnoredVersions(node);
    return true;
}

void ASystemSettings::ReadMidi(const TiXmlNode& node)
{
    // Kept within 0..16.
    fMidiInputChannel = ReadClamped(node, "MidiInputChannel", 0, 0, 16);
    SetMidiInputDeviceName(ReadString(node, "MidiInputDevice", "none"));
    // The DIN input defaults to on and both USB inputs default to off; any nonzero value counts as
    // enabled.
    fMidiInEnabled[kDinPort] = ReadInteger(node, "MidiDinInEnabled", 1) != 0;
    fMidiInEnabled[kUsbPortA] = ReadInteger(node, "MidiUsbPortAInEnabled", 0) != 0;
    fMidiInEnabled[kUsbPortB] = ReadInteger(node, "MidiUsbPortBInEnabled", 0) != 0;
    fMultiTimbral = ReadBool(node, "MultiTimbral", false);
    fMidiInputShouldTranspose = ReadBool(node, "MidiInputShouldTranspose", false);
    // The low seven bits, as the setter keeps them.
    fMidiRootNote = static_cast<uint32_t>(ReadInteger(node, "MidiRootNote", 0)) & 0x7F;
    SetMidiOutputDeviceName(ReadString(node, "MidiOutputDevice", "none"));
    // Modes are clamped to 0..2. The DIN output defaults to mode 1 and the USB outputs to 0.
    fMidiOutModes[kDinPort] = ReadClamped(node, "MidiDinOutMode", 1, 0, 2);
    fMidiOutModes[kUsbPortA] = ReadClamped(node, "MidiUsbPortAOutMode", 0, 0, 2);
    fMidiOutModes[kUsbPortB] = ReadClamped(node, "MidiUsbPortBOutMode", 0, 0, 2);
    fPitchBendRange = ReadUnsigned(node, "PitchBendRange", 12);
    fPitchBendMode = ReadUnsigned(node, "PitchBendMode", 0);
}

void ASystemSettings::ReadAudio(const TiXmlNode& node)
{
    // Both names are read and checked before the lock is taken, so the lock covers only the
    // assignments.
    const std::string input = KnownDevice(ReadString(node, "AudioInputDevice", "default"), true);
    const std::string output = KnownDevice(ReadString(node, "AudioOutputDevice", "default"), false);
    const std::string path = ReadString(node, "DataFolderPath", AHardwareFileManager::DefaultUserDataPath());
    {
        const std::lock_guard<std::mutex> lock(fStringLock);
        fAudioInputDevice = input;
        fAudioOutputDevice = output;
        // The saved folder is kept as written; Apply decides whether it can be used.
        fUserDataPath = path.empty() ? AHardwareFileManager::DefaultUserDataPath() : path;
    }
    const float rate = ReadFloat(node, "SampleRate", 44100.0f);
    // Rates outside [1, 1e7) fall back to 44100.
    fSampleRate = rate >= 1.0f && rate < 1.0e7f ? rate : 44100.0f;
    // A size none of the offered ones is repaired here, not when the latency row is shown.
    fBufferSize = ReadString(node, "BufferSize", "").empty() ? 1024
                                                             : ReadChoice(node, "BufferSize", sBufferSizes, kRepairedBufferSize);
    fDefaultPpq = ReadChoice(node, "Ppq", sPpqs, 96);
    fBeatIndicator = ReadUnsigned(node, "BeatIndicator", 2);
    fExportBitDepth = ReadBitDepth(node, "ExportBitDepth");
    fSamplingBitDepth = ReadBitDepth(node, "SamplingBitDepth");
}

void ASystemSettings::ReadLevels(const TiXmlNode& node)
{
    const float volume = ReadFloat(node, "MasterVolume", 1.0f);
    // Clamped between 0 and kMaxMasterVolume. Headphone volumes and gain below are only floored at
    // 0.
    fMasterVolume = std::min(kMaxMasterVolume, std::max(0.0f, volume));
    fHeadphoneVolumes[0] = std::max(0.0f, ReadFloat(node, "HeadphoneVolume1", 0.316228f));
    fHeadphoneVolumes[1] = std::max(0.0f, ReadFloat(node, "HeadphoneVolume2", 0.316228f));
    fInputGain = std::max(0.0f, ReadFloat(node, "InputGain", 1.0f));
    fInputConfiguration = ReadUnsigned(node, "InputConfiguration", 0);
    fRecordConfiguration = ReadUnsigned(node, "RecordConfiguration", 0);
    const float pan = ReadFloat(node, "InputPan", 0.5f);
    // Clamped between hard left and hard right.
    fInputPan = std::min(static_cast<float>(kPanHardRight), std::max(static_cast<float>(kPanHardLeft), pan));
    fInputFreakSend = ReadClamped(node, "InputFreakSend", 100, 0, 127);
    fInputDelaySend = ReadClamped(node, "InputDelaySend", 100, 0, 127);
    fInputVerbSend = ReadClamped(node, "InputVerbSend", 100, 0, 127);
    // Any nonzero value is normalised to 1.
    fPhantomPower = ReadInteger(node, "PhantomPower", 0) != 0 ? 1 : 0;
    fLineOutLevel = ReadUnsigned(node, "LineOutLevel", 0);
}

void ASystemSettings::ReadIgnoredVersions(const TiXmlNode& node)
{
    const TiXmlElement* versions = node.FirstChildElement(kIgnoredVersionsNodeName);
    // Without the node the existing list is left as it is.
    if (versions == nullptr)
        return;
    std::vector<std::string> read;
    // An entry without content ends the list.
    for (const TiXmlElement* version = versions->FirstChildElement(kVersionNodeName);
         version != nullptr && version->FirstChild() != nullptr; version = version->NextSiblingElement())
    {
        const char* text = version->FirstChild()->Value();
        // A child without a value is stored as an empty string.
        read.push_back(text != nullptr ? text : "");
    }
    const std::lock_guard<std::mutex> lock(fStringLock);
    // Entries are appended to the list already held, not used to replace it.
    fIgnoredVersions.insert(fIgnoredVersions.end(), read.begin(), read.end());
}

bool ASystemSettings::WritePersistentSettings(TiXmlElement& node)
{
    std::string pack;
    std::string mode;
    // Fills pack and mode, which are written later in the document order.
    PlazmMode(pack, mode);
    WriteInteger(node, "MidiInputChannel", fMidiInputChannel.load());
    WriteString(node, "MidiInputDevice", MidiInputDevice());
    WriteBool(node, "MultiTimbral", fMultiTimbral.load());
    WriteBool(node, "MidiInputShouldTranspose", fMidiInputShouldTranspose.load());
    WriteInteger(node, "MidiRootNote", fMidiRootNote.load());
    WriteString(node, "MidiOutputDevice", MidiOutputDevice());
    WriteInteger(node, "PitchBendRange", fPitchBendRange.load());
    WriteInteger(node, "PitchBendMode", fPitchBendMode.load());
    WriteString(node, "AudioInputDevice", AudioInputDevice());
    WriteString(node, "AudioOutputDevice", AudioOutputDevice());
    WriteFloat(node, "SampleRate", fSampleRate.load());
    WriteInteger(node, "BufferSize", fBufferSize.load());
    WriteInteger(node, "Ppq", fDefaultPpq.load());
    WriteString(node, "DataFolderPath", UserDataPath());
    WriteInteger(node, "BeatIndicator", fBeatIndicator.load());
    WriteFloat(node, "MasterVolume", fMasterVolume.load());
    WriteFloat(node, "HeadphoneVolume1", fHeadphoneVolumes[0].load());
    WriteFloat(node, "HeadphoneVolume2", fHeadphoneVolumes[1].load());
    WriteFloat(node, "InputGain", fInputGain.load());
    WriteInteger(node, "InputConfiguration", fInputConfiguration.load());
    WriteInteger(node, "RecordConfiguration", fRecordConfiguration.load());
    WriteFloat(node, "InputPan", fInputPan.load());
    WriteInteger(node, "InputFreakSend", static_cast<int32_t>(fInputFreakSend.load()));
    WriteInteger(node, "InputDelaySend", static_cast<int32_t>(fInputDelaySend.load()));
    WriteInteger(node, "InputVerbSend", static_cast<int32_t>(fInputVerbSend.load()));
    WriteInteger(node, "PhantomPower", fPhantomPower.load());
    WriteInteger(node, "LineOutLevel", fLineOutLevel.load());
    WriteString(node, "PlazmPack", pack);
    WriteString(node, "PlazmModeName", mode);
    // The clock value is written under both "SendClock" and "MidiClockOut". This reader uses only
    // "MidiClockOut".
    WriteInteger(node, "SendClock", static_cast<int32_t>(fClockOut.load()));
    WriteBool(node, "SlaveToHostTempo", fSlaveToExternalTempo.load());
    WriteBool(node, "SlaveWrittenBy1.2.4", true);
    WriteInteger(node, "MidiClockOut", static_cast<int32_t>(fClockOut.load()));
    WriteInteger(node, "SamplingBitDepth", fSamplingBitDepth.load());
    WriteInteger(node, "ExportBitDepth", fExportBitDepth.load());
    // The hardware port switches, so that what is read is what was set.
    WriteInteger(node, "MidiDinInEnabled", MidiDinInEnabled());
    WriteInteger(node, "MidiUsbPortAInEnabled", MidiUsbPortAInEnabled());
    WriteInteger(node, "MidiUsbPortBInEnabled", MidiUsbPortBInEnabled());
    WriteInteger(node, "MidiDinOutMode", MidiDinOutMode());
    WriteInteger(node, "MidiUsbPortAOutMode", MidiUsbPortAOutMode());
    WriteInteger(node, "MidiUsbPortBOutMode", MidiUsbPortBOutMode());

    std::vector<std::string> versions;
    {
        const std::lock_guard<std::mutex> lock(fStringLock);
        // std::unique removes only runs of equal neighbours: a,a,b becomes a,b, but a,b,a is kept
        // as it is. The list is copied under the lock and written outside it.
        fIgnoredVersions.erase(std::unique(fIgnoredVersions.begin(), fIgnoredVersions.end()), fIgnoredVersions.end());
        versions = fIgnoredVersions;
    }
    TiXmlElement list(kIgnoredVersionsNodeName);
    for (const std::string& version : versions)
        WriteString(list, kVersionNodeName, version);
    // The list is inserted as a copy after all the scalar keys.
    node.InsertEndChild(list);
    return true;
}
