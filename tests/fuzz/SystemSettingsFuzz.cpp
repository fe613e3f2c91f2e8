// The "SystemSettings" node read from any element: every value its users take stays in their
// range, and what is written reads back as it was written.

#include "FuzzSupport.h"

#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/storage/ASettingsDocument.h"

#include <tinyxml.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
    // Linear search of a fixed table; a value found nowhere in it returns false.
    template <size_t N>
    bool Among(long long value, const int (&choices)[N])
    {
        for (int choice : choices)
            if (value == choice)
                return true;
        return false;
    }

    // Writes the settings into a fresh node named kPersistentSettingsNode and prints it, so two
    // settings objects can be compared as strings.
    std::string Written(ASystemSettings& settings)
    {
        TiXmlElement node(ASystemSettings::kPersistentSettingsNode);
        settings.WritePersistentSettings(node);
        TiXmlPrinter printer;
        node.Accept(&printer);
        return printer.CStr();
    }

    // Traps on the first property found outside the range its users take.
    void Check(const ASystemSettings& s)
    {
        const float volume = s.MasterVolume();
        const float pan = s.InputPan();
        if (s.MidiInputChannel() > 16 || s.StoredMidiRootNote() > 127 || s.InputFreakSend() > 127
            || s.InputDelaySend() > 127 || s.InputVerbSend() > 127)
            __builtin_trap();
        if ((s.ExportBitDepth() != 16 && s.ExportBitDepth() != 24) || (s.SamplingBitDepth() != 16 && s.SamplingBitDepth() != 24))
            __builtin_trap();
        if (!Among(s.DefaultPpq(), ASystemSettings::sPpqs) || !Among(s.BufferSize(), ASystemSettings::sBufferSizes))
            __builtin_trap();
        if (!std::isfinite(volume) || volume < 0.0f || volume > ASystemSettings::kMaxMasterVolume)
            __builtin_trap();
        // Written as a negated range test so that a NaN pan, which fails both comparisons, also
        // traps.
        if (!(pan >= ASystemSettings::kPanHardLeft && pan <= ASystemSettings::kPanHardRight))
            __builtin_trap();
        if (!std::isfinite(s.SampleRate()) || s.SampleRate() < 1.0f || !std::isfinite(s.InputGain()))
            __builtin_trap();
        // The index properties must address an entry of their tables, e.g. DefaultPpqProperty must
        // be below sNumPpqs.
        if (s.DefaultPpqProperty() >= static_cast<unsigned long>(ASystemSettings::sNumPpqs)
            || s.BufferSizeProperty() >= static_cast<unsigned long>(ASystemSettings::sNumBufferSizes))
            __builtin_trap();
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TiXmlDocument document;
    std::string error;
    // Input that does not parse as a settings document is not a finding.
    if (!ASettingsDocument::Parse(reinterpret_cast<const char*>(data), size, document, error))
        return 0;
    TiXmlElement* root = document.RootElement();
    if (root == nullptr)
        return 0;
    ASystemSettings settings;
    // Reading takes whatever root element the document has, whatever its name.
    settings.ReadPersistentSettings(root);
    Check(settings);

    // Written and read again, it writes the same; the ignored versions are read into a fresh object.
    const std::string first = Written(settings);
    TiXmlDocument again;
    // The writer's own output must always parse and have a root; if not, that is a finding.
    if (!ASettingsDocument::Parse(first.data(), first.size(), again, error) || again.RootElement() == nullptr)
        __builtin_trap();
    ASystemSettings read;
    read.ReadPersistentSettings(again.RootElement());
    Check(read);
    // The second write must equal the first byte for byte, so whatever the first read clamped or
    // dropped stays fixed once written.
    if (Written(read) != first)
        __builtin_trap();
    return 0;
}
