/*
 * Supplies the names, modifier descriptions and payload release rules for firmware events, plus
 * the pad-sample message. ReleaseFor maps each event type to the way its unclaimed data word is
 * freed, and both OwnsPayload and DeallocateData read that one mapping, so a new payload type
 * needs a case there. Events store their data pointer as an integer, which lets small integer
 * payloads and heap pointers share one field.
 */
#include "firmware/core/events/AFirmwareEvent.h"

#include <new>
#include <sstream>

namespace
{
    const char* const kUnknown = "unknown event type";

    // Indexed by FirmwareEventType, 0 to 91.
    const char* const kTypeStrings[] = {
        "Play", "Stop", "Record", "RecordOn", "RecordOff", "SeekToBeginning", "SeekBackward",
        "SeekForward", "SeekToTick", "SeekToSample", "NoteOff", "NoteOn", "PolyAftertouch",
        "ControlChange", "ProgramChange", "ChannelPressure", "PitchWheel", "Clock",
        "FunctionButton", "EffectMode", "KitMode", "InstrumentMode", "PatternMode", "SongMode",
        "MixxMode", "SampleMode", "ExportMode", "SystemMode", "BrowseMode", "SampleBrowseMode",
        "UsbMode", "ControllerMode", "TimedWaitComplete", "ChangePadSample", "ChangeFile",
        "VolumeButton", "BankUp", "BankDown", "Mute", "Solo", "Cursor", "CursorStep",
        "CursorButton", "CursorButtonUp", "Data", "DataStep", "DataButton", "DataButtonUp",
        "PadPress", "PadRelease", "DeleteBegin", "Delete", "Edit", "Exit", "InsertCopy", "Save",
        "Undo", "Rename", "New", "Track", "TrackPress", "TrackRelease", "Shutdown",
        "ForceShutdown", "PitchBend", "Modulation", "MasterVolume", "RollBegin", "RollEnd",
        "HoldBegin", "HoldEnd", "HoldOn", "HoldOff", "ModeDeactivate", "Redraw", "ChangeMode",
        "UserDataPathChange", "ExportTerminated", "LoadMedia", "SongDataLoadComplete",
        "KitDataLoadComplete", "ExportComplete", "KeyPress", "KeyStateChanged", "TempoButton",
        "MouseDown", "TrackVolume", "TrackPan", "TrackFreq", "TrackQAmp", "ExternalTempo",
        "RestoreState"};
    constexpr int kTypeStringCount = sizeof(kTypeStrings) / sizeof(kTypeStrings[0]);
    // Stops the table drifting from FirmwareEventType: adding a type without a name fails to
    // compile.
    static_assert(kTypeStringCount == 92, "one name for each type 0 to 91");

    // Bits 0 to 11 in bit order.
    const char* const kModifierStrings[] = {
        "cursor dial pressed", "data dial pressed", "edit button pressed", "rolling note",
        "mute button pressed", "solo button pressed", "kit button pressed",
        "instrument button pressed", "delete button pressed", "shift key pressed",
        "cursor dial rotation", "data dial rotation"};

    // How an unclaimed payload is released.
    enum class Release
    {
        kNothing,
        kPlainBlock,
        kMessage,
        kCall
    };

    // Types not listed, including every integer or constant-string payload, fall to kNothing and
    // are never freed.
    Release ReleaseFor(FirmwareEventType type)
    {
        switch (type)
        {
            case NoteOff:
            case NoteOn:
            case PolyAftertouch:
            case ControlChange:
            case ProgramChange:
            case ChannelPressure:
            case PitchWheel:
            case Cursor:
            case Data:
            case DataStep:
            case PadPress:
            case PadRelease:
            case ForceShutdown:
            case PitchBend:
            case Modulation:
            case MasterVolume:
                return Release::kPlainBlock;
            // Never queued; freed here when no realtime handler took it.
            case SeekToTick:
            case ChangePadSample:
            case ChangeFile:
            case TrackVolume:
            case TrackPan:
            case TrackFreq:
            case TrackQAmp:
            case ExternalTempo:
                return Release::kMessage;
            // EventThreadCall payloads are heap std::function objects, so unlike plain blocks they
            // need their destructor run.
            case EventThreadCall:
                return Release::kCall;
            default:
                return Release::kNothing;
        }
    }
}

// ---------------------------------------------------------------------------------------------

APadSampleChange::APadSampleChange() : AMessage(11), fPadIndex(-1)
{
}

// Both constructors pass the same message kind to AMessage.
APadSampleChange::APadSampleChange(int padIndex, const AHardwareFile& file)
    : AMessage(11), fPadIndex(padIndex), fSampleFile(file)
{
}

APadSampleChange::APadSampleChange(const APadSampleChange& other) = default;

APadSampleChange& APadSampleChange::operator=(const APadSampleChange& other) = default;

APadSampleChange::~APadSampleChange() = default;

std::string APadSampleChange::MessageString() const
{
    std::ostringstream text;
    // The file is written through its stream operator; the pad index is not part of the text.
    text << "Pad sample change message = " << fSampleFile;
    return text.str();
}

// Uses the defaulted copy constructor, so the pad index and the file are copied member by member.
APadSampleChange* APadSampleChange::CopySelf() const
{
    return new APadSampleChange(*this);
}

// ---------------------------------------------------------------------------------------------

AFirmwareEvent::AFirmwareEvent(FirmwareEventType type, const void* data, uint32_t when, void* extra,
                               FirmwareEventModifiers modifiers)
{
    SetEventInfo(type, data, when, extra, modifiers);
}

void AFirmwareEvent::SetEventInfo(FirmwareEventType type, const void* data, uint32_t when, void* extra,
                                  FirmwareEventModifiers modifiers)
{
    fType = type;
    // Stored as an integer so that IntData values come back unchanged through Data and DataValue.
    fData = reinterpret_cast<intptr_t>(data);
    fWhen = when;
    fExtra = extra;
    fModifiers = modifiers;
}

const char* AFirmwareEvent::TypeString() const
{
    return TypeString(fType);
}

const char* AFirmwareEvent::TypeString(int32_t type)
{
    // Any value without a table entry, such as a negative number, NoEventType (93) or
    // EventThreadCall (94), gets kUnknown.
    if (type < 0 || type >= kTypeStringCount)
        return kUnknown;
    return kTypeStrings[type];
}

std::string AFirmwareEvent::ModifiersString() const
{
    std::string text;
    uint32_t remaining = fModifiers;
    // Shifting right until nothing remains stops after the highest set bit. Example: 0x2005 has
    // bits 0, 2 and 13 and gives " + cursor dial pressed + edit button pressed + pad 1".
    for (int bit = 0; remaining != 0; ++bit, remaining >>= 1)
    {
        if ((remaining & 1u) == 0)
            continue;
        // Bits 12 and up are pads, numbered from bit 12; bits above the thirteenth pad still print
        // as higher pad numbers.
        if (bit < 12)
        {
            text += " + ";
            text += kModifierStrings[bit];
        }
        else
        {
            text += " + pad ";
            text += std::to_string(bit - 12);
        }
    }
    return text;
}

bool AFirmwareEvent::OwnsPayload(FirmwareEventType type)
{
    return ReleaseFor(type) != Release::kNothing;
}

void AFirmwareEvent::DeallocateData(const AFirmwareEvent& event)
{
    void* data = event.Data();
    // A null data word means there is no payload, whatever the type.
    if (data == nullptr)
        return;
    switch (ReleaseFor(event.Type()))
    {
        case Release::kPlainBlock:
            // A trivially destructible block made with new: give its storage back.
            ::operator delete(data);
            break;
        case Release::kMessage:
            // Deleted through the AMessage base. APadSampleChange declares its destructor
            // override, which shows the base destructor is virtual, so the concrete message's
            // destructor runs.
            delete static_cast<AMessage*>(data);
            break;
        case Release::kCall:
            delete static_cast<Call*>(data);
            break;
        case Release::kNothing:
            break;
    }
}
