#pragma once

#include "base/messages/AMessage.h"
#include "base/files/AHardwareFile.h"

#include <cstdint>
#include <functional>
#include <string>

// What happened: every input of the device is one of these. The comment names the payload in
// the event's data word; "heap" payloads belong to whoever holds the event (see
// AFirmwareEvent::DeallocateData).
enum FirmwareEventType : int32_t
{
    Play = 0,                  // none
    Stop = 1,                  // none
    Record = 2,                // none
    RecordOn = 3,              // none
    RecordOff = 4,             // none
    SeekToBeginning = 5,       // none
    SeekBackward = 6,          // none
    SeekForward = 7,           // none
    SeekToTick = 8,            // heap AFloatMessage: tick position (realtime only)
    SeekToSample = 9,          // none
    NoteOff = 10,              // heap AMidiInput::MidiEventData
    NoteOn = 11,               // heap AMidiInput::MidiEventData
    PolyAftertouch = 12,       // heap AMidiInput::MidiEventData
    ControlChange = 13,        // heap AMidiInput::MidiEventData
    ProgramChange = 14,        // heap AMidiInput::MidiEventData
    ChannelPressure = 15,      // heap AMidiInput::MidiEventData
    PitchWheel = 16,           // heap AMidiInput::MidiEventData
    Clock = 17,                // none
    FunctionButton = 18,       // integer: soft key 0..3, arrows 5 and 6
    EffectMode = 19,           // constant C string: the bus name (not owned)
    KitMode = 20,              // none
    InstrumentMode = 21,       // none
    PatternMode = 22,          // none
    SongMode = 23,             // none
    MixxMode = 24,             // none
    SampleMode = 25,           // none
    ExportMode = 26,           // none
    SystemMode = 27,           // none
    BrowseMode = 28,           // none
    SampleBrowseMode = 29,     // none
    UsbMode = 30,              // none
    ControllerMode = 31,       // none
    TimedWaitComplete = 32,    // none
    ChangePadSample = 33,      // heap APadSampleChange
    ChangeFile = 34,           // heap AFileMessage
    VolumeButton = 35,         // none
    BankUp = 36,               // none
    BankDown = 37,             // none
    Mute = 38,                 // none
    Solo = 39,                 // none
    Cursor = 40,               // heap float: cursor control position
    CursorStep = 41,           // integer +1 or -1
    CursorButton = 42,         // none
    CursorButtonUp = 43,       // none
    Data = 44,                 // heap DataInfo
    DataStep = 45,             // heap DataInfo, delta +1 or -1
    DataButton = 46,           // none
    DataButtonUp = 47,         // none
    PadPress = 48,             // heap PadInfo
    PadRelease = 49,           // heap PadInfo, velocity 0
    DeleteBegin = 50,          // none
    Delete = 51,               // none
    Edit = 52,                 // none
    Exit = 53,                 // none
    InsertCopy = 54,           // none
    Save = 55,                 // none
    Undo = 56,                 // none
    Rename = 57,               // none
    New = 58,                  // none
    Track = 59,                // integer: track 1..10 (10 is the external input)
    TrackPress = 60,           // integer: track identifier
    TrackRelease = 61,         // integer: track identifier
    Shutdown = 62,             // none; ends the event thread
    ForceShutdown = 63,        // plain heap block if any
    PitchBend = 64,            // heap float
    Modulation = 65,           // heap float
    MasterVolume = 66,         // heap float
    RollBegin = 67,            // none
    RollEnd = 68,              // none
    HoldBegin = 69,            // none
    HoldEnd = 70,              // none
    HoldOn = 71,               // none
    HoldOff = 72,              // none
    ModeDeactivate = 73,       // none
    Redraw = 74,               // none
    ChangeMode = 75,           // none
    UserDataPathChange = 76,   // none
    ExportTerminated = 77,     // none
    LoadMedia = 78,            // none
    SongDataLoadComplete = 79, // none
    KitDataLoadComplete = 80,  // none
    ExportComplete = 81,       // none
    KeyPress = 82,             // integer: the GUI toolkit's key code
    KeyStateChanged = 83,      // none
    TempoButton = 84,          // none
    MouseDown = 85,            // integer: identifier of the widget under the pointer
    TrackVolume = 86,          // heap ATrackParamMessage
    TrackPan = 87,             // heap ATrackParamMessage
    TrackFreq = 88,            // heap ATrackParamMessage
    TrackQAmp = 89,            // heap ATrackParamMessage
    ExternalTempo = 90,        // heap AFloatMessage: tempo in BPM
    RestoreState = 91,         // none
    // 92 stays free.
    NoEventType = 93,          // marker for "no event"; never posted
    EventThreadCall = 94       // heap AFirmwareEvent::Call: run by the event thread itself, never
                               // offered to a handler (AFirmware::RunOnEventThread)
};

// The buttons and pads held when an event was made: a 32-bit set of the bits below.
typedef uint32_t FirmwareEventModifiers;

enum FirmwareEventModifierBits : uint32_t
{
    kNoModifiers = 0,
    kCursorDialPressed = 0x1,
    kDataDialPressed = 0x2,
    kEditButtonPressed = 0x4,
    kRollingNote = 0x8,
    kMuteButtonPressed = 0x10,
    kSoloButtonPressed = 0x20,
    kKitButtonPressed = 0x40,
    kInstrumentButtonPressed = 0x80,
    kDeleteButtonPressed = 0x100,
    kShiftKeyPressed = 0x200,
    kCursorDialRotation = 0x400,
    kDataDialRotation = 0x800,
    // Pad N (0..12) held: kPadModifier << N.
    kPadModifier = 0x1000,
    kAnyModifier = 0xffffffff
};

// The bit of pad 0..12.
inline FirmwareEventModifiers PadModifier(int pad)
{
    return static_cast<FirmwareEventModifiers>(kPadModifier) << pad;
}

// Payload of Data and DataStep: where the control stands and the signed change.
struct DataInfo
{
    DataInfo() : position(0.0f), delta(0.0f) {}
    DataInfo(float position_, float delta_) : position(position_), delta(delta_) {}

    float position;
    float delta;
};

// Payload of PadPress and PadRelease.
struct PadInfo
{
    uint16_t pad;      // 0..12
    uint16_t velocity; // 0 for a release
};

// A sample file dropped on a pad (kind 11).
class APadSampleChange : public AMessage
{
public:
    APadSampleChange();
    APadSampleChange(int padIndex, const AHardwareFile& file);
    APadSampleChange(const APadSampleChange& other);
    APadSampleChange& operator=(const APadSampleChange& other);
    ~APadSampleChange() override;

    // "Pad sample change message = " and the file.
    std::string MessageString() const override;
    // A heap copy; the caller owns it.
    virtual APadSampleChange* CopySelf() const;

    int PadIndex() const { return fPadIndex; }
    const AHardwareFile& SampleFile() const { return fSampleFile; }

private:
    int32_t fPadIndex;
    AHardwareFile fSampleFile;
};

// One firmware event: a small value, copied member by member. Copying never copies or takes
// the payload; destroying an event never frees it.
class AFirmwareEvent
{
public:
    // The payload of EventThreadCall.
    using Call = std::function<void()>;

    // Note the argument order: type, data, when, extra, modifiers.
    AFirmwareEvent(FirmwareEventType type, const void* data, uint32_t when, void* extra,
                   FirmwareEventModifiers modifiers);

    void SetEventInfo(FirmwareEventType type, const void* data, uint32_t when, void* extra,
                      FirmwareEventModifiers modifiers);

    // A small integer as a data word (a soft key, a step, a track, a key code, an identifier).
    static const void* IntData(intptr_t value) { return reinterpret_cast<const void*>(value); }

    FirmwareEventType Type() const { return fType; }
    uint32_t When() const { return fWhen; }
    void* Data() const { return reinterpret_cast<void*>(fData); }
    // The data word as the integer it carries.
    intptr_t DataValue() const { return fData; }
    // The data word read as a signed 32-bit number (soft keys, steps, widget identifiers).
    int32_t IntValue() const { return static_cast<int32_t>(static_cast<uint32_t>(fData)); }
    void* Extra() const { return fExtra; }
    FirmwareEventModifiers Modifiers() const { return fModifiers; }

    // True when any bit of the mask is held; kAnyModifier asks whether anything is held.
    bool HasModifier(FirmwareEventModifiers mask) const { return (fModifiers & mask) != 0; }
    // The thirteen pad bits, 0x1fff000.
    static FirmwareEventModifiers AnyPadModifierMask() { return 0x1fff000u; }

    // Replaces the data word only (a queued copy gets its own payload this way).
    void SetEventData(const void* data) { fData = reinterpret_cast<intptr_t>(data); }

    // The name of the type; "unknown event type" for values without one.
    const char* TypeString() const;
    static const char* TypeString(int32_t type);
    // " + <modifier>" for every held bit, low bits first; "" without modifiers.
    std::string ModifiersString() const;

    // Frees the payload of an event nobody took, by the event's type. Does not change the event;
    // its data must not be used afterwards.
    static void DeallocateData(const AFirmwareEvent& event);
    // True when events of this type carry a payload that DeallocateData frees. SeekToTick's
    // message is among them: it travels the realtime path only, which frees what nobody took.
    static bool OwnsPayload(FirmwareEventType type);

private:
    FirmwareEventType fType;
    uint32_t fWhen;
    intptr_t fData;
    void* fExtra;
    FirmwareEventModifiers fModifiers;
};
