#pragma once

// Value formatters: turn a stored property value into the short text the LCD shows.
//
// A list formatter returns a constant text and ignores the buffer (callers may pass a null
// buffer and size 0). A buffer formatter writes at most size - 1 characters and a NUL into the
// caller's buffer and returns it; with no usable buffer (null or size below 1) it writes nothing
// and returns the empty text.

// The shape a property's formatter has: value, caller's buffer, buffer size in bytes.
typedef const char* (*ValueFormatter)(int value, char* buffer, int size);

// Shown for an index outside a list.
extern const char* const kBadValue;

// The entry at `index` when 0 <= index < count, otherwise kBadValue.
const char* ValueNameFromList(const char* const* list, int count, int index);

// List formatters.
const char* DubModeFormatter(int value, char* buffer, int size);
const char* LineLevelFormatter(int value, char* buffer, int size);
const char* BoolToString(int value, char* buffer, int size);
const char* FootswitchControlsTransportFormatter(int value, char* buffer, int size);
const char* ToggleFormatter(int value, char* buffer, int size);
const char* InputConfigurationFormatter(int value, char* buffer, int size);
const char* MetronomeFormatter(int value, char* buffer, int size);
const char* MidiClockFormatter(int value, char* buffer, int size);
const char* MidiOutModeFormatter(int value, char* buffer, int size);
const char* MultiModeFilterModeToString(int value, char* buffer, int size);
const char* PadIndexFormatter(int value, char* buffer, int size);
const char* PadSensitivityFormatter(int value, char* buffer, int size);
const char* QuantizeFormatter(int value, char* buffer, int size);
const char* TriggerFormatter(int value, char* buffer, int size);
const char* LatencyFormatter(int value, char* buffer, int size);
const char* RecordConfigurationFormatter(int value, char* buffer, int size);
const char* SampleViewModeFormatter(int value, char* buffer, int size);
const char* TimeSignatureFormatter(int value, char* buffer, int size);
const char* PitchBendModeFormatter(int value, char* buffer, int size);
const char* BeatIndicatorFormatter(int value, char* buffer, int size);

// Fixed texts.
const char* EmptyFormatter(int value, char* buffer, int size);
const char* MoreFormatter(int value, char* buffer, int size);
const char* KeyspanFormatter(int value, char* buffer, int size);
const char* NoFormatting(int value, char* buffer, int size);

// Buffer formatters.
const char* IntToString(int value, char* buffer, int size);
const char* MidiInputChannelFormatter(int value, char* buffer, int size);
const char* DefaultPpqFormatter(int value, char* buffer, int size);
const char* BufferSizeFormatter(int value, char* buffer, int size);
const char* VoiceGroupFormatter(int value, char* buffer, int size);
const char* PanFormatter(int value, char* buffer, int size);
const char* PitchFormatter(int value, char* buffer, int size);
const char* DBToString(int value, char* buffer, int size);
const char* InputDBToString(int value, char* buffer, int size);
const char* DBToStringHelper(int value, char* buffer, int size, int floor);
const char* BeatFormatter(int value, char* buffer, int size);
const char* BarFormatter(int value, char* buffer, int size);

// Float formatters, called directly.
const char* FloatToString(float value, int decimals, char* buffer, int size);
const char* ThresholdFormatter(float value, int decimals, char* buffer, int size);
const char* TapTempoFormatter(float value, char* buffer, int size);
