/*
 * Implements the LCD value formatters. List formatters index fixed tables through
 * ValueNameFromList, fixed formatters return constant texts, and buffer formatters print through
 * one checked vsnprintf helper. Yes/no style formatters fold any nonzero value onto the second
 * entry; the other list formatters answer an out-of-range index with kBadValue.
 */
#include "firmware/core/framework/ValueFormatters.h"

#include "firmware/midi/ATimeSignature.h"
#include "firmware/modes/system/ASystemSettings.h"

#include <cstdarg>
#include <cstdio>
#include <iterator>

const char* const kBadValue = "bad value";

namespace
{
    const char* const kEmptyText = "";

    // The count is deduced from the table itself, so adding an entry to a table needs no separate
    // count.
    template <std::size_t N>
    const char* FromList(const char* const (&list)[N], int index)
    {
        return ValueNameFromList(list, static_cast<int>(N), index);
    }

    // 0 for zero, 1 for any other value.
    int ZeroOrOne(int value)
    {
        return value != 0 ? 1 : 0;
    }

    bool Usable(const char* buffer, int size)
    {
        return buffer != nullptr && size > 0;
    }

    // printf into the caller's buffer, cut at its end.
    __attribute__((format(printf, 3, 4)))
    const char* Print(char* buffer, int size, const char* format, ...)
    {
        if (!Usable(buffer, size))
            return kEmptyText;
        va_list arguments;
        va_start(arguments, format);
        // vsnprintf cuts the text and still terminates it when size is at least 1:
        // TapTempoFormatter(120.0) in a 6-byte buffer gives "BPM 1".
        std::vsnprintf(buffer, static_cast<std::size_t>(size), format, arguments);
        va_end(arguments);
        return buffer;
    }

    const char* const kDubModes[] = {"replace", "overdub"};
    const char* const kLineLevels[] = {"-10", "+4"};
    const char* const kBools[] = {"false", "true"};
    const char* const kFootswitchModes[] = {"hold", "play/pause"};
    const char* const kToggles[] = {"off", "on"};
    const char* const kInputConfigurations[] = {"Stereo", "Mono L", "Mono R", "Mono L+R"};
    const char* const kMetronomeModes[] = {"off", "rec only", "rec & play"};
    const char* const kMidiClockModes[] = {"No", "MIDI Clock", "MTC"};
    const char* const kMidiOutModes[] = {"Off", "Out", "Thru"};
    const char* const kFilterModes[] = {"off", "low pass", "high pass", "band pass", "notch", "high shelf", "low shelf", "peaking"};
    const char* const kPadNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", "C"};
    const char* const kPadSensitivities[] = {"off", "soft", "medium", "hard"};
    const char* const kQuantizeSteps[] = {"off", "1/4", "1/8", "1/12", "1/16", "1/24", "1/32", "1/48", "1/64"};
    const char* const kTriggerModes[] = {"retrigger", "one shot", "gate", "o.s. gate"};
    const char* const kLatencies[] = {"3.63 ms", "7.26 ms", "14.51 ms", "29.02 ms", "58.05 ms", "116.1 ms", "232.2 ms", "464.4 ms"};
    const char* const kRecordConfigurations[] = {"Stereo", "Mono"};
    const char* const kSampleViewModes[] = {"Full", "Preview"};
}

// count must not exceed the number of entries in list; only the index is checked.
const char* ValueNameFromList(const char* const* list, int count, int index)
{
    if (list == nullptr || index < 0 || index >= count)
        return kBadValue;
    return list[index];
}

// These four fold the value through ZeroOrOne, so zero gives the first text and any other value,
// negative included, gives the second; they never return kBadValue.
const char* DubModeFormatter(int value, char*, int) { return FromList(kDubModes, ZeroOrOne(value)); }
const char* LineLevelFormatter(int value, char*, int) { return FromList(kLineLevels, ZeroOrOne(value)); }
const char* BoolToString(int value, char*, int) { return FromList(kBools, ZeroOrOne(value)); }
const char* FootswitchControlsTransportFormatter(int value, char*, int) { return FromList(kFootswitchModes, ZeroOrOne(value)); }
// From here on the raw value is the index: MetronomeFormatter(3) is past the three entries and
// gives kBadValue.
const char* ToggleFormatter(int value, char*, int) { return FromList(kToggles, value); }
const char* InputConfigurationFormatter(int value, char*, int) { return FromList(kInputConfigurations, value); }
const char* MetronomeFormatter(int value, char*, int) { return FromList(kMetronomeModes, value); }
const char* MidiClockFormatter(int value, char*, int) { return FromList(kMidiClockModes, value); }
const char* MidiOutModeFormatter(int value, char*, int) { return FromList(kMidiOutModes, value); }
const char* MultiModeFilterModeToString(int value, char*, int) { return FromList(kFilterModes, value); }
const char* PadIndexFormatter(int value, char*, int) { return FromList(kPadNames, value); }
const char* PadSensitivityFormatter(int value, char*, int) { return FromList(kPadSensitivities, value); }
const char* QuantizeFormatter(int value, char*, int) { return FromList(kQuantizeSteps, value); }
const char* TriggerFormatter(int value, char*, int) { return FromList(kTriggerModes, value); }
const char* LatencyFormatter(int value, char*, int) { return FromList(kLatencies, value); }
const char* RecordConfigurationFormatter(int value, char*, int) { return FromList(kRecordConfigurations, value); }
const char* SampleViewModeFormatter(int value, char*, int) { return FromList(kSampleViewModes, value); }

// The count is taken from ATimeSignature's name range, so it follows however many names that range
// spans.
const char* TimeSignatureFormatter(int value, char*, int)
{
    const auto count = std::distance(ATimeSignature::NamesStart(), ATimeSignature::NamesEnd());
    return ValueNameFromList(ATimeSignature::NamesStart(), static_cast<int>(count), value);
}

const char* PitchBendModeFormatter(int value, char*, int)
{
    if (value == 0)
        return "Track";
    if (value == 1)
        return "Global";
    return "???";
}

const char* BeatIndicatorFormatter(int value, char*, int)
{
    if (value == 0)
        return "Play";
    if (value == 1)
        return "Tempo";
    if (value == 2)
        return "Off";
    return "???";
}

const char* EmptyFormatter(int, char*, int) { return kEmptyText; }
const char* MoreFormatter(int, char*, int) { return "-->"; }
const char* KeyspanFormatter(int, char*, int) { return "Keyspan"; }
const char* NoFormatting(int, char*, int) { return "-"; }

const char* IntToString(int value, char* buffer, int size)
{
    return Print(buffer, size, "%d", value);
}

// Channel 0 reads as Omni; every other value, negative included, prints as a plain number.
const char* MidiInputChannelFormatter(int value, char* buffer, int size)
{
    if (value == 0)
        return "Omni";
    return IntToString(value, buffer, size);
}

// The value indexes ASystemSettings::sPpqs and the entry is printed, not the index; an index
// outside the table gives kBadValue without touching the buffer.
const char* DefaultPpqFormatter(int value, char* buffer, int size)
{
    if (value < 0 || value >= ASystemSettings::sNumPpqs)
        return kBadValue;
    return IntToString(ASystemSettings::sPpqs[value], buffer, size);
}

const char* BufferSizeFormatter(int value, char* buffer, int size)
{
    if (value < 0 || value >= ASystemSettings::sNumBufferSizes)
        return kBadValue;
    return IntToString(ASystemSettings::sBufferSizes[value], buffer, size);
}

// The value is shown one-based; widening to long long before adding 1 lets INT_MAX print as
// M2147483648 without overflow.
const char* VoiceGroupFormatter(int value, char* buffer, int size)
{
    if (value < 0)
        return Print(buffer, size, "%s", "none");
    return Print(buffer, size, "M%lld", static_cast<long long>(value) + 1);
}

const char* PanFormatter(int value, char* buffer, int size)
{
    if (value == 0)
        return Print(buffer, size, "%s", "0");
    // Negating in long long keeps INT_MIN printable, as L2147483648.
    if (value < 0)
        return Print(buffer, size, "%c%lld", 'L', -static_cast<long long>(value));
    return Print(buffer, size, "%c%d", 'R', value);
}

const char* PitchFormatter(int value, char* buffer, int size)
{
    // Shows hundredths with two decimals: 150 gives "1.50" and 5 gives "0.05"; the width 2 never
    // pads, since the text always has at least four characters.
    const float ratio = static_cast<float>(value) / 100.0f;
    return Print(buffer, size, "%2.2f", static_cast<double>(ratio));
}

// Positive values get an explicit plus sign, and zero shows "0 dB". Values at or below floor read
// "-inf.": with DBToString, -120 shows "-inf." while -119 shows "-119 dB".
const char* DBToStringHelper(int value, char* buffer, int size, int floor)
{
    if (value > 0)
        return Print(buffer, size, "+%d dB", value);
    if (value > floor)
        return Print(buffer, size, "%d dB", value);
    return Print(buffer, size, "%s", "-inf.");
}

const char* DBToString(int value, char* buffer, int size)
{
    return DBToStringHelper(value, buffer, size, -120);
}

const char* InputDBToString(int value, char* buffer, int size)
{
    return DBToStringHelper(value, buffer, size, -60);
}

const char* BeatFormatter(int value, char* buffer, int size)
{
    // The size is capped at 3 bytes, so at most two digits show: 7 gives "07", and 123 is cut to
    // "12".
    return Print(buffer, size < 3 ? size : 3, "%.2d", value);
}

const char* BarFormatter(int value, char* buffer, int size)
{
    const int cut = size < 5 ? size : 5;
    // Capped at 5 bytes, so at most four characters. Non-negative values show at least three
    // digits (5 gives "005"). A negative value gets its minus written by hand so the digits still
    // pad to three (-5 gives "-005"), and negating in long long copes with INT_MIN.
    if (value >= 0)
        return Print(buffer, cut, "%.3d", value);
    return Print(buffer, cut, "-%.3lld", -static_cast<long long>(value));
}

const char* FloatToString(float value, int decimals, char* buffer, int size)
{
    // decimals feeds the precision through the * argument: 3.14159 with 2 gives "3.14".
    return Print(buffer, size, "%2.*f", decimals, static_cast<double>(value));
}

const char* ThresholdFormatter(float value, int decimals, char* buffer, int size)
{
    // Only exactly -120 reads as "-inf"; any other value, -120.5 included, prints as a number.
    if (value == -120.0f)
        return Print(buffer, size, "%s", "-inf");
    return FloatToString(value, decimals, buffer, size);
}

const char* TapTempoFormatter(float value, char* buffer, int size)
{
    return Print(buffer, size, "BPM %.2f", static_cast<double>(value));
}
