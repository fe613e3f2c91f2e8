/*
 * Checks the ValueFormatter functions, which turn an int into display text given a buffer and its
 * size. List formatters return fixed strings and ignore the buffer. Buffer formatters write into
 * the buffer and return it, or return fixed text such as "Omni" or "bad value". The table test
 * runs each case once, and the guard test runs every buffer formatter over sizes 0 to 6 to confirm
 * that nothing is written outside the given bytes.
 */
#include "firmware/core/framework/ValueFormatters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
    struct FormatterCase
    {
        const char* name;
        ValueFormatter formatter;
        int value;
        const char* expected;
    };

    const FormatterCase kCases[] = {
        // Zero / non-zero.
        {"DubMode 0", DubModeFormatter, 0, "replace"},
        {"DubMode 5", DubModeFormatter, 5, "overdub"},
        {"DubMode -1", DubModeFormatter, -1, "overdub"},
        {"LineLevel 0", LineLevelFormatter, 0, "-10"},
        {"LineLevel 1", LineLevelFormatter, 1, "+4"},
        {"Bool 0", BoolToString, 0, "false"},
        {"Bool 7", BoolToString, 7, "true"},
        {"Footswitch 0", FootswitchControlsTransportFormatter, 0, "hold"},
        {"Footswitch 2", FootswitchControlsTransportFormatter, 2, "play/pause"},
        // Indexed lists.
        {"Toggle 1", ToggleFormatter, 1, "on"},
        {"Toggle 2", ToggleFormatter, 2, "bad value"},
        {"InputConfig 3", InputConfigurationFormatter, 3, "Mono L+R"},
        {"InputConfig 4", InputConfigurationFormatter, 4, "bad value"},
        {"Metronome 2", MetronomeFormatter, 2, "rec & play"},
        {"MidiClock 1", MidiClockFormatter, 1, "MIDI Clock"},
        {"MidiOut 2", MidiOutModeFormatter, 2, "Thru"},
        {"Filter 0", MultiModeFilterModeToString, 0, "off"},
        {"Filter 7", MultiModeFilterModeToString, 7, "peaking"},
        {"Filter 8", MultiModeFilterModeToString, 8, "bad value"},
        {"Pad 1", PadIndexFormatter, 1, "C#"},
        {"Pad 12", PadIndexFormatter, 12, "C"},
        {"Pad 13", PadIndexFormatter, 13, "bad value"},
        {"PadSensitivity 3", PadSensitivityFormatter, 3, "hard"},
        {"Quantize 0", QuantizeFormatter, 0, "off"},
        {"Quantize 4", QuantizeFormatter, 4, "1/16"},
        {"Quantize 8", QuantizeFormatter, 8, "1/64"},
        {"Quantize 9", QuantizeFormatter, 9, "bad value"},
        {"Quantize -1", QuantizeFormatter, -1, "bad value"},
        {"Quantize min", QuantizeFormatter, std::numeric_limits<int>::min(), "bad value"},
        {"Trigger 3", TriggerFormatter, 3, "o.s. gate"},
        {"Latency 0", LatencyFormatter, 0, "3.63 ms"},
        {"Latency 7", LatencyFormatter, 7, "464.4 ms"},
        {"RecConfig 1", RecordConfigurationFormatter, 1, "Mono"},
        {"SampleView 1", SampleViewModeFormatter, 1, "Preview"},
        {"TimeSig 0", TimeSignatureFormatter, 0, "2/2"},
        {"TimeSig 9", TimeSignatureFormatter, 9, "12/8"},
        {"TimeSig 10", TimeSignatureFormatter, 10, "bad value"},
        {"PitchBend 0", PitchBendModeFormatter, 0, "Track"},
        {"PitchBend 1", PitchBendModeFormatter, 1, "Global"},
        {"PitchBend -1", PitchBendModeFormatter, -1, "???"},
        {"BeatIndicator 2", BeatIndicatorFormatter, 2, "Off"},
        {"BeatIndicator 3", BeatIndicatorFormatter, 3, "???"},
        // Fixed texts.
        {"Empty", EmptyFormatter, 42, ""},
        {"More", MoreFormatter, 0, "-->"},
        {"Keyspan", KeyspanFormatter, 0, "Keyspan"},
        {"NoFormatting", NoFormatting, 0, "-"},
        // Buffer formatters.
        {"Int -42", IntToString, -42, "-42"},
        {"MidiIn 0", MidiInputChannelFormatter, 0, "Omni"},
        {"MidiIn 16", MidiInputChannelFormatter, 16, "16"},
        {"Ppq 0", DefaultPpqFormatter, 0, "24"},
        {"Ppq 6", DefaultPpqFormatter, 6, "960"},
        {"Ppq 7", DefaultPpqFormatter, 7, "bad value"},
        {"Ppq -1", DefaultPpqFormatter, -1, "bad value"},
        {"BufferSize 7", BufferSizeFormatter, 7, "4096"},
        {"BufferSize 8", BufferSizeFormatter, 8, "bad value"},
        {"VoiceGroup -1", VoiceGroupFormatter, -1, "none"},
        {"VoiceGroup 0", VoiceGroupFormatter, 0, "M1"},
        {"VoiceGroup 6", VoiceGroupFormatter, 6, "M7"},
        {"Pan 0", PanFormatter, 0, "0"},
        {"Pan -35", PanFormatter, -35, "L35"},
        {"Pan -70", PanFormatter, -70, "L70"},
        {"Pan 70", PanFormatter, 70, "R70"},
        {"Pitch 50", PitchFormatter, 50, "0.50"},
        {"Pitch 100", PitchFormatter, 100, "1.00"},
        {"dB 18", DBToString, 18, "+18 dB"},
        {"dB 0", DBToString, 0, "0 dB"},
        {"dB -119", DBToString, -119, "-119 dB"},
        {"dB -120", DBToString, -120, "-inf."},
        {"dB -500", DBToString, -500, "-inf."},
        {"InputdB -59", InputDBToString, -59, "-59 dB"},
        {"InputdB -60", InputDBToString, -60, "-inf."},
        {"Beat 1", BeatFormatter, 1, "01"},
        {"Beat 123", BeatFormatter, 123, "12"},
        {"Bar 1", BarFormatter, 1, "001"},
        {"Bar -1", BarFormatter, -1, "-001"},
        {"Bar 12345", BarFormatter, 12345, "1234"},
    };
}

TEST(ValueFormattersTest, TableOfCases)
{
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        char buffer[32];
        // Prefilling with 'x' makes a missing terminator show up as trailing x characters in the
        // compared text.
        std::memset(buffer, 'x', sizeof buffer);
        const char* text = c.formatter(c.value, buffer, sizeof buffer);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.expected);
    }
}

TEST(ValueFormattersTest, ListFormattersTakeNoBuffer)
{
    // List formatters must work with a null buffer of size 0. ValueNameFromList with a null list
    // returns kBadValue.
    EXPECT_STREQ(QuantizeFormatter(2, nullptr, 0), "1/8");
    EXPECT_STREQ(PadIndexFormatter(13, nullptr, 0), "bad value");
    EXPECT_STREQ(BeatIndicatorFormatter(0, nullptr, 0), "Play");
    EXPECT_STREQ(ValueNameFromList(nullptr, 3, 0), kBadValue);
}

TEST(ValueFormattersTest, OmniLeavesTheBufferUntouched)
{
    // Omni is returned as fixed text, so the caller's buffer keeps its old contents.
    char buffer[8] = "keep";
    EXPECT_STREQ(MidiInputChannelFormatter(0, buffer, sizeof buffer), "Omni");
    EXPECT_STREQ(buffer, "keep");
}

// Every buffer formatter, given a buffer of `size` bytes inside a larger guarded block,
// writes nothing beyond those bytes and always ends its text inside them.
TEST(ValueFormattersTest, NeverWritesPastTheCallersBuffer)
{
    const ValueFormatter formatters[] = {IntToString, MidiInputChannelFormatter, DefaultPpqFormatter,
                                         BufferSizeFormatter, VoiceGroupFormatter, PanFormatter, PitchFormatter,
                                         DBToString, InputDBToString, BeatFormatter, BarFormatter};
    // The values include both int limits and 12345, to exceed every width the formatters allow.
    const int values[] = {0, 1, -1, 6, 70, -70, 12345, -12345, std::numeric_limits<int>::min(),
                          std::numeric_limits<int>::max()};
    for (const ValueFormatter formatter : formatters)
    {
        for (int size = 0; size <= 6; ++size)
        {
            for (const int value : values)
            {
                // The buffer sits 4 bytes into a 16-byte block filled with '#'. Bytes before it
                // and from 4 + size onward must stay '#'. Size 0 passes a null buffer.
                char block[16];
                std::memset(block, '#', sizeof block);
                char* buffer = block + 4;
                const char* text = formatter(value, size == 0 ? nullptr : buffer, size);
                ASSERT_NE(text, nullptr);
                for (int i = 0; i < 4; ++i)
                    EXPECT_EQ(block[i], '#') << "size " << size << " value " << value;
                for (int i = 4 + size; i < 16; ++i)
                    EXPECT_EQ(block[i], '#') << "size " << size << " value " << value;
                // Only text written into the buffer must fit with its terminator, so strlen is
                // below size. Fixed strings returned instead have no such bound.
                if (text == buffer)
                {
                    EXPECT_LT(std::strlen(text), static_cast<std::size_t>(size));
                }
            }
        }
    }
}

TEST(ValueFormattersTest, BeatAndBarCutTheirOwnLength)
{
    char buffer[16];
    // Beat cuts 99999 to "99". Bar keeps four characters including the sign: -12345 becomes "-123"
    // and -12 becomes "-012".
    EXPECT_STREQ(BeatFormatter(99999, buffer, sizeof buffer), "99");
    EXPECT_STREQ(BarFormatter(-12345, buffer, sizeof buffer), "-123");
    EXPECT_STREQ(BarFormatter(-12, buffer, sizeof buffer), "-012");
    EXPECT_STREQ(BarFormatter(0, buffer, sizeof buffer), "000");
}

TEST(ValueFormattersTest, FloatFormatters)
{
    char buffer[16];
    // A buffer of size 7 allows six characters, so "1234.50" is cut to "1234.5". Zero decimals
    // still produce a leading space.
    EXPECT_STREQ(FloatToString(3.14159f, 2, buffer, sizeof buffer), "3.14");
    EXPECT_STREQ(FloatToString(120.0f, 2, buffer, 7), "120.00");
    EXPECT_STREQ(FloatToString(1234.5f, 2, buffer, 7), "1234.5");  // cut at the buffer's end
    EXPECT_STREQ(FloatToString(0.5f, 0, buffer, sizeof buffer), " 0");
    EXPECT_STREQ(TapTempoFormatter(120.0f, buffer, sizeof buffer), "BPM 120.00");

    // -120 prints "-inf" whatever the decimals. -119.99 rounds to "-120.0" in the text yet is not
    // -inf, so the test compares the value, not the rounded text.
    EXPECT_STREQ(ThresholdFormatter(-120.0f, 0, buffer, sizeof buffer), "-inf");
    EXPECT_STREQ(ThresholdFormatter(-120.0f, 3, buffer, sizeof buffer), "-inf");
    EXPECT_STREQ(ThresholdFormatter(-119.99f, 1, buffer, sizeof buffer), "-120.0");
    EXPECT_STREQ(ThresholdFormatter(-6.5f, 1, buffer, sizeof buffer), "-6.5");
    EXPECT_STREQ(ThresholdFormatter(std::nanf(""), 1, buffer, sizeof buffer), "nan");
}
