// The system-mode rows over the settings, and the index rows behind "Latency" and
// "New Pattern PPQ".

#include "firmware/modes/system/ASystemSettings.h"

#include "firmware/core/framework/ValueFormatters.h"
#include "firmware/modes/system/properties/ASystemPropertyHandler.h"

#include <algorithm>
#include <cstring>

namespace
{
    using S = ASystemSettings;
    using H = ASystemPropertyHandler;

    // The trailing space is part of the name, so PropertyNamed finds this row only when the
    // caller's string carries it too.
    const H sMultiTimbral("Receive Multi-Timbral ", 0, 1, AProperty::kStepUnits, BoolToString,
                          [](const S& s) { return s.MultiTimbralMode(); },
                          [](S& s, unsigned long v) { s.SetMultiTimbralMode(v); }, false);
    // The range 0 to 16 gives 17 positions, whose text comes from MidiInputChannelFormatter.
    const H sMidiInputChannel("MIDI In Channel", 0, 16, AProperty::kStepUnits, MidiInputChannelFormatter,
                              [](const S& s) -> unsigned long { return s.MidiInputChannel(); },
                              [](S& s, unsigned long v) { s.SetMidiInputChannel(v); }, false);
    const H sMidiRootNote("MIDI Root Note", 0, 127, AProperty::kSemitoneUnits, IntToString,
                          [](const S& s) -> unsigned long { return s.MidiRootNote(); },
                          [](S& s, unsigned long v) { s.SetMidiRootNote(static_cast<uint32_t>(v)); }, false);
    // The getter folds the clock flag to 0 or 1 to fit the row's 0 to 1 range.
    const H sSendClock("Send Clock", 0, 1, AProperty::kStepUnits, MidiClockFormatter,
                       [](const S& s) -> unsigned long { return s.ShouldSendClock() ? 1 : 0; },
                       [](S& s, unsigned long v) { s.SetClockOut(v); }, false);
    const H sSlaveToMidiClock("Slave To MIDI Clock", 0, 1, AProperty::kStepUnits, BoolToString,
                              [](const S& s) -> unsigned long { return s.ShouldSlaveToExternalTempo() ? 1 : 0; },
                              [](S& s, unsigned long v) { s.SetSlaveToExternalTempo(v); }, false);
    // This row's value is a position in sBufferSizes, not a buffer size; BufferSizeProperty and
    // SetBufferSizeProperty translate between the two.
    const H sLatency("Latency", 0, S::sNumBufferSizes - 1, AProperty::kStepUnits, LatencyFormatter,
                     [](const S& s) { return s.BufferSizeProperty(); },
                     [](S& s, unsigned long v) { s.SetBufferSizeProperty(v); }, false);
    // This row likewise holds an index into sPpqs, translated by DefaultPpqProperty and
    // SetDefaultPpqProperty.
    const H sNewPatternPpq("New Pattern PPQ", 0, S::sNumPpqs - 1, AProperty::kStepUnits, DefaultPpqFormatter,
                           [](const S& s) { return s.DefaultPpqProperty(); },
                           [](S& s, unsigned long v) { s.SetDefaultPpqProperty(v); }, false);
    const H sPitchBendRange("Pitch Bend Range", 0, 24, AProperty::kSemitoneUnits, IntToString,
                            [](const S& s) -> unsigned long { return s.PitchBendRange(); },
                            [](S& s, unsigned long v) { s.SetPitchBendRange(v); }, false);
    const H sPitchBendMode("Pitch Bend Mode", 0, 1, AProperty::kStepUnits, PitchBendModeFormatter,
                           [](const S& s) -> unsigned long { return s.PitchBendMode(); },
                           [](S& s, unsigned long v) { s.SetPitchBendMode(v); }, false);
    const H sBeatIndicator("Beat Indicator", 0, 2, AProperty::kStepUnits, BeatIndicatorFormatter,
                           [](const S& s) -> unsigned long { return s.BeatIndicator(); },
                           [](S& s, unsigned long v) { s.SetBeatIndicator(v); }, false);

    // This order is the order in which rows are iterated from PropertiesBegin to PropertiesEnd,
    // and its length is what PropertiesSize reports.
    const ASystemPropertyHandler* const sPropertyHandlers[] = {
        &sMultiTimbral, &sMidiInputChannel, &sMidiRootNote, &sSendClock, &sSlaveToMidiClock,
        &sLatency, &sNewPatternPpq, &sPitchBendRange, &sPitchBendMode, &sBeatIndicator};
}

S::PropertyIterator ASystemSettings::PropertiesBegin()
{
    return std::begin(sPropertyHandlers);
}

S::PropertyIterator ASystemSettings::PropertiesEnd()
{
    return std::end(sPropertyHandlers);
}

int ASystemSettings::PropertiesSize()
{
    return static_cast<int>(PropertiesEnd() - PropertiesBegin());
}

S::PropertyIterator ASystemSettings::PropertyNamed(const std::string& name)
{
    // Compares the whole name exactly against each handler's fName. With no match it returns
    // PropertiesEnd(), and if two names are equal the first listed wins.
    return std::find_if(PropertiesBegin(), PropertiesEnd(),
                        [&name](const ASystemPropertyHandler* handler) { return name == handler->fName; });
}

unsigned long ASystemSettings::BufferSizeProperty() const
{
    // A linear search for the stored size in sBufferSizes. A size that is not listed shows the
    // index of kRepairedBufferSize, and 0 if even that is absent.
    const uint32_t size = fBufferSize.load();
    for (int i = 0; i < sNumBufferSizes; ++i)
        if (static_cast<uint32_t>(sBufferSizes[i]) == size)
            return static_cast<unsigned long>(i);
    // Shown as 256; the size itself is repaired when it is read, never here.
    for (int i = 0; i < sNumBufferSizes; ++i)
        if (sBufferSizes[i] == kRepairedBufferSize)
            return static_cast<unsigned long>(i);
    return 0;
}

void ASystemSettings::SetBufferSizeProperty(unsigned long index)
{
    // An index at or past sNumBufferSizes is silently ignored. A valid one is turned into its size
    // and goes through SetBufferSize, so index 2 stores sBufferSizes[2].
    if (index < static_cast<unsigned long>(sNumBufferSizes))
        SetBufferSize(static_cast<unsigned long>(sBufferSizes[index]));
}

unsigned long ASystemSettings::DefaultPpqProperty() const
{
    const uint32_t ppq = fDefaultPpq.load();
    for (int i = 0; i < sNumPpqs; ++i)
        if (static_cast<uint32_t>(sPpqs[i]) == ppq)
            return static_cast<unsigned long>(i);
    // Unlike the buffer-size lookup, an unlisted PPQ yields sNumPpqs, one past the row's maximum
    // of sNumPpqs - 1, rather than a listed index.
    return static_cast<unsigned long>(sNumPpqs);
}

void ASystemSettings::SetDefaultPpqProperty(unsigned long index)
{
    // An index outside the table is dropped without effect; a valid index stores sPpqs[index]
    // through SetDefaultPpq.
    if (index < static_cast<unsigned long>(sNumPpqs))
        SetDefaultPpq(static_cast<unsigned long>(sPpqs[index]));
}
