/*
 * Writes a pattern's settings and pattern-wide properties as XML, and for each track its kit
 * reference, bar length, quantization, external flag, mixer values, notes and control events; it
 * also reads them back. Writing runs through WriteTreeTo with one of two outputs: ATreeOutput
 * fills a TinyXML element for the embedded state, and ATextOutput prints the text of a pattern
 * file, which SaveToFile writes through Platform::WriteFileAtomically. Reading runs through
 * ReadTree, templated so that TinyXML and TinyXML-2 elements are read alike through the small
 * overloads below. Missing or unparsable values fall back to defaults, bar length, quantization,
 * tempo and PPQ are held to their ranges, and out-of-range events are dropped. WriteState and
 * LoadKitList carry each track's loaded kit in the embedded state.
 */
#include "firmware/modes/model/pattern/file/APatternFile.h"

#include "base/xml/LocalFileMng.h"
#include "base/xml/XmlFile.h"
#include "base/errors/AFileException.h"
#include "base/errors/AImplementationException.h"
#include "base/util/Utility.h"
#include "base/xml/XmlTextWriter.h"
#include "base/xml/XmlUtil.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/model/pattern/APattern.h"
#include "firmware/modes/model/pattern/properties/APatternPropertyHandler.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "platform/AtomicFile.h"

#include <tinyxml.h>
#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <vector>

namespace
{
    // These strings are the element names of the format; renaming one makes existing files fall
    // back to defaults for that value.
    const char* const kWritableNodeName = "Writable";
    const char* const kPpqName = "PPQ";
    const char* const kVersionName = "Version";
    const char* const kTempoNodeName = "Tempo";
    const char* const kTrackListNodeName = "TrackList";
    const char* const kTrackNodeName = "Track";
    const char* const kKitReferenceNodeName = "KitReference";
    const char* const kBarLengthNodeName = "BarLength";
    const char* const kQuantizationNodeName = "Quantization";
    const char* const kExternalNodeName = "External";
    const char* const kMixxNodeName = "Mixx";
    const char* const kLevelName = "Level";
    const char* const kPanName = "Pan";
    const char* const kFreakSendName = "FreakSend";
    const char* const kDelaySendName = "DelaySend";
    const char* const kVerbSendName = "VerbSend";
    const char* const kFilterModeName = "FilterMode";
    const char* const kEventListNodeName = "EventList";
    const char* const kNoteEventNodeName = "NoteEvent";
    const char* const kControlEventListNodeName = "ControlEventList";
    const char* const kControlEventNodeName = "ControlEvent";
    const char* const kKitListNodeName = "KitList";
    const char* const kTrackAttribute = "track";
    const char* const kNewPatternFileName = "NewPattern.tnpt";

    // Resolutions a pattern may have: every one gives a grid of at least one tick.
    const int kMinPpq = 16;
    const int kMaxPpq = 9600;
    // Used when a file's PPQ is missing or lies outside kMinPpq to kMaxPpq.
    const int kFilePpqDefault = 48;
    // Ticks, offsets and durations a file may give: far beyond any pattern, far from overflow.
    const long kMaxTicks = 1L << 28;

    // -1 is the default When of a missing tick, so it is allowed. For example, 268435456 (1 << 28)
    // passes, while 268435457 and -2 do not. Durations are checked with this function too.
    bool TickInRange(long tick)
    {
        return tick >= -1 && tick <= kMaxTicks;
    }
    // The quantization index a track gets when its file gives none; ReadTrack clamps it like any
    // value it reads.
    const int kFileQuantizationDefault = 2;

    // Both XML libraries' elements are read the same way: pattern files through TinyXML-2,
    // embedded patterns from the settings document through TinyXML.
    const TiXmlElement* FirstChildElement(const TiXmlNode* node, const char* name)
    {
        return node->FirstChildElement(name);
    }
    const tinyxml2::XMLElement* FirstChildElement(const tinyxml2::XMLNode* node, const char* name)
    {
        return node->FirstChildElement(name);
    }
    // Without a name these return the first element of any name; ReadTree walks the track list
    // this way.
    const TiXmlElement* FirstChildElement(const TiXmlNode* node)
    {
        return node->FirstChildElement();
    }
    const tinyxml2::XMLElement* FirstChildElement(const tinyxml2::XMLNode* node)
    {
        return node->FirstChildElement();
    }
    // Siblings of any name are returned, so loops that step with this visit every following
    // element, not only those named like the first.
    const TiXmlElement* NextSiblingElement(const TiXmlElement* element)
    {
        return element->NextSiblingElement();
    }
    const tinyxml2::XMLElement* NextSiblingElement(const tinyxml2::XMLElement* element)
    {
        return element->NextSiblingElement();
    }

    // The text of the first child of the first child element of that name; null when absent
    // or empty.
    template <typename Node>
    const char* ValueText(const Node* node, const char* name)
    {
        // A null node is allowed. ReadMixx passes null when a track has no Mixx element, and every
        // value then takes its default.
        if (node == nullptr)
            return nullptr;
        const auto* child = FirstChildElement(node, name);
        if (child == nullptr)
            return nullptr;
        // For <PPQ>96</PPQ> the first child is the text node and the result is "96"; for <PPQ/>
        // there is no child and the result is null.
        const auto* content = child->FirstChild();
        return content != nullptr ? content->Value() : nullptr;
    }

    template <typename Node>
    bool ValueText(const Node* node, const char* name, std::string& text)
    {
        const char* value = ValueText(node, name);
        // On false, text is left as it was.
        if (value == nullptr)
            return false;
        text = value;
        return true;
    }

    // Numbers and flags as every reader reads them (XmlUtil::ParseInt and the others): a
    // missing value, and text that does not parse, give the default.
    template <typename Node>
    int ReadInt(const Node* node, const char* name, int defaultValue)
    {
        // The default is stored before parsing, so <BarLength>abc</BarLength> with default 4 still
        // gives 4.
        int value = defaultValue;
        XmlUtil::ParseInt(ValueText(node, name), value);
        return value;
    }

    template <typename Node>
    float ReadFloat(const Node* node, const char* name, float defaultValue)
    {
        float value = defaultValue;
        XmlUtil::ParseFloat(ValueText(node, name), value);
        return value;
    }

    template <typename Node>
    bool ReadBool(const Node* node, const char* name, bool defaultValue)
    {
        bool value = defaultValue;
        XmlUtil::ParseBool(ValueText(node, name), value);
        return value;
    }

    // The tree is written through one of two outputs with the same operations: a TinyXML
    // element filled in place (the embedded state), or the file's text printed as TinyXML
    // prints that tree (a file, without building the tree first).
    class ATreeOutput
    {
    public:
        // The stack starts with the target element. Open appends a child to the element on top and
        // pushes it, and Close pops it, so calls must pair as they do in WriteTrack.
        explicit ATreeOutput(TiXmlElement& element) : fElements{&element} {}
        void Open(const char* name) { fElements.push_back(&XmlUtil::AppendElement(*fElements.back(), name)); }
        void Close() { fElements.pop_back(); }
        void Value(const char* name, const std::string& text)
        {
            // Writes a child element of that name, holding the text, under the element open now.
            D2Urod::LocalFileMng::writeXmlString(fElements.back(), name, text);
        }
        // The file-reference elements of a file, in the element open now.
        void Reference(const AHardwareFile& file) { *fElements.back() << file; }

    private:
        // Pointers into the tree being filled; the vector does not delete them.
        std::vector<TiXmlElement*> fElements;
    };

    // Open, Close, Value and Element come from XmlTextWriter, so this class and ATreeOutput can
    // stand in for each other in the templated writers.
    class ATextOutput : public XmlTextWriter
    {
    public:
        void Reference(const AHardwareFile& file)
        {
            // AHardwareFile's output operator fills a scratch element and only that element's
            // children are printed. The text therefore holds the same reference elements that
            // ATreeOutput::Reference adds to the open element.
            TiXmlElement reference("Reference");
            reference << file;
            for (const TiXmlElement* child = reference.FirstChildElement(); child != nullptr;
                 child = child->NextSiblingElement())
                Element(*child);
        }
    };

    template <typename Output>
    void WriteInt(Output& out, const char* name, long value)
    {
        // For example, -1 is written as "-1", which ReadInt reads back.
        out.Value(name, std::to_string(value));
    }

    template <typename Output>
    void WriteUnsigned(Output& out, const char* name, unsigned long value)
    {
        out.Value(name, std::to_string(value));
    }

    template <typename Output>
    void WriteFloat(Output& out, const char* name, float value)
    {
        // Both outputs use FloatText, so a value is written with the same digits to a file and to
        // the embedded state.
        out.Value(name, APatternFile::FloatText(value));
    }

    template <typename Output>
    void WriteBool(Output& out, const char* name, bool value)
    {
        // ReadBool reads these words back through XmlUtil::ParseBool.
        out.Value(name, value ? "true" : "false");
    }

    // A property's element name: spaces and hyphens become "_".
    std::string PropertyElementName(const APatternPropertyHandler& handler)
    {
        // For example, a property named "A b-c" is written as the element "A_b_c". Reading uses
        // the same rule, so writing and reading must keep it alike.
        return Utility::ReplaceChars(handler.fName, " -", "_");
    }

    // Writes a pattern-wide property under its element name; a track's own is skipped.
    template <typename Output>
    class APatternPropertyToXml
    {
    public:
        APatternPropertyToXml(Output& element, APattern& pattern, int track)
            : fElement(element), fPattern(pattern), fTrack(track)
        {
        }
        void operator()(const APatternPropertyHandler* handler) const
        {
            int value;
            try
            {
                // Track -1 asks for the pattern-wide value. A handler that throws
                // AImplementationException there has no such value and nothing is written for it.
                value = handler->Value(&fPattern, fTrack);
            }
            catch (const AImplementationException&)
            {
                return;
            }
            WriteInt(fElement, PropertyElementName(*handler).c_str(), value);
        }

    private:
        Output& fElement;
        APattern& fPattern;
        int fTrack;
    };

    // Reads a pattern-wide property, limited to its handler's range.
    template <typename Element>
    class AXmlToPatternProperty
    {
    public:
        AXmlToPatternProperty(const Element& element, APattern& pattern, int track)
            : fElement(element), fPattern(pattern), fTrack(track)
        {
        }
        void operator()(const APatternPropertyHandler* handler) const
        {
            int current;
            try
            {
                // The current value serves both as the default when the element is missing and as
                // the base of the change.
                current = handler->Value(&fPattern, fTrack);
            }
            catch (const AImplementationException&)
            {
                return;
            }
            const long read = ReadInt(&fElement, PropertyElementName(*handler).c_str(), current);
            // SetValue takes a change, not a value. A current value of 50 and a file value of 70
            // give +20, and a missing element gives 0, which leaves the property as it was.
            handler->SetValue(&fPattern, fTrack, true, static_cast<float>(read - current), true);
        }

    private:
        const Element& fElement;
        APattern& fPattern;
        int fTrack;
    };

    // A file read from the pattern that lies outside its store has no path: the track then
    // plays no kit.
    void NoteLostKit(int track, const std::string& path)
    {
        // Tracks are counted from 1 here, so track 0 is reported as "Pattern track 1".
        std::cerr << "Pattern track " << track + 1 << ": kit \"" << path << "\" lies outside its store; no kit\n";
    }

    template <typename Output>
    void WriteMixx(Output& element, const AMixx& mixx)
    {
        WriteInt(element, kLevelName, mixx.Level());
        WriteInt(element, kPanName, mixx.Pan());
        WriteInt(element, kFreakSendName, mixx.FreakSend());
        WriteInt(element, kDelaySendName, mixx.DelaySend());
        WriteInt(element, kVerbSendName, mixx.VerbSend());
        WriteInt(element, kFilterModeName, mixx.FilterMode());
        // Filter parameter elements take the names the mixx gives its parameters, in index order;
        // ReadMixx looks them up the same way.
        for (int i = 0; i < AMixx::kNumFilterParams; ++i)
            WriteInt(element, mixx.FilterParam(i).first.c_str(), mixx.FilterParam(i).second);
    }

    template <typename Element>
    AMixx ReadMixx(const Element* element)
    {
        AMixx mixx;
        // These are the defaults when a value or the whole Mixx element is missing: level 100,
        // centered pan, the default send for each send, filter mode 0, and 63 for each filter
        // parameter.
        mixx.SetLevel(ReadInt(element, kLevelName, 100));
        mixx.SetPan(ReadInt(element, kPanName, AMixx::kPanCenter));
        mixx.SetFreakSend(ReadInt(element, kFreakSendName, AMixx::DefaultSend()));
        mixx.SetDelaySend(ReadInt(element, kDelaySendName, AMixx::DefaultSend()));
        mixx.SetVerbSend(ReadInt(element, kVerbSendName, AMixx::DefaultSend()));
        mixx.SetFilterMode(ReadInt(element, kFilterModeName, 0));
        // The filter mode is set before this loop, so the names are looked up on a mixx that is
        // already in the file's mode.
        for (int i = 0; i < AMixx::kNumFilterParams; ++i)
            mixx.SetFilterParamValue(i, ReadInt(element, mixx.FilterParam(i).first.c_str(), 63));
        return mixx;
    }

    template <typename Output>
    void WriteNoteEventTo(Output& out, const ANoteEvent& event)
    {
        out.Open(kNoteEventNodeName);
        WriteUnsigned(out, "Note", event.fNote);
        WriteFloat(out, "Volume", event.fVelocity);
        // When holds RawTick(), which ReadNoteEventFrom gives back through SetRawTick.
        WriteInt(out, "When", event.RawTick());
        WriteInt(out, "Offset", event.fOffset);
        WriteInt(out, "Duration", event.fDuration);
        out.Close();
    }

    template <typename Output>
    void WriteControlEventTo(Output& out, const AControlEvent& event)
    {
        out.Open(kControlEventNodeName);
        WriteUnsigned(out, "Controller", event.fControllerId);
        WriteFloat(out, "Value", event.fValue);
        WriteInt(out, "When", event.fTick);
        out.Close();
    }

    template <typename Output>
    void WriteTrack(Output& out, const ATrack& track)
    {
        // Elements are written in this order: kit reference, bar length, quantization, external
        // flag, mixx, notes, controls. ReadTrack finds each one by name, so the order is not
        // relied on when reading.
        out.Open(kKitReferenceNodeName);
        out.Reference(track.KitPath());
        out.Close();
        WriteInt(out, kBarLengthNodeName, track.BarLength());
        WriteInt(out, kQuantizationNodeName, track.Quantization());
        WriteBool(out, kExternalNodeName, track.IsExternal());
        out.Open(kMixxNodeName);
        WriteMixx(out, track.Mixx());
        out.Close();
        ATrack::NoteEntries notes;
        ATrack::ControlEvents controls;
        track.CopyNoteEntries(std::inserter(notes, notes.end()));
        track.CopyControlEvents(std::inserter(controls, controls.end()));
        out.Open(kEventListNodeName);
        for (const ATrack::ANoteEntry& entry : notes)
        {
            WriteNoteEventTo(out, entry.fOn);
            // Each entry becomes two NoteEvent elements: its note-on, and a note-off rebuilt with
            // velocity 0, sequencer tick -1, offset 0 and no duration. The note-off is written for
            // every entry, including one whose fRawOffTick is negative.
            WriteNoteEventTo(out, ANoteEvent(entry.fOn.fNote, 0.0f, entry.fRawOffTick, -1, 0, ANoteEvent::kNoDuration));
        }
        out.Close();
        out.Open(kControlEventListNodeName);
        for (const AControlEvent& control : controls)
            WriteControlEventTo(out, control);
        out.Close();
    }

    template <typename Output>
    void WriteTreeTo(Output& out, APattern& pattern)
    {
        out.Value("Notes", "Created with the Tandor");
        WriteBool(out, kWritableNodeName, pattern.Writable());
        WriteInt(out, kPpqName, pattern.Ppq());
        WriteInt(out, kVersionName, APatternFile::kCurrentVersion);
        WriteFloat(out, kTempoNodeName, pattern.Tempo());
        std::for_each(APattern::PropertiesBegin(), APattern::PropertiesEnd(),
                      APatternPropertyToXml<Output>(out, pattern, -1));
        out.Open(kTrackListNodeName);
        // Tracks are written in array order, and ReadTree gives the i-th element to track i, so
        // its position is the only track number the file holds.
        for (const ATrack* track = pattern.TracksBegin(); track != pattern.TracksEnd(); ++track)
        {
            out.Open(kTrackNodeName);
            WriteTrack(out, *track);
            out.Close();
        }
        out.Close();
    }

    void ReadReference(const TiXmlElement& reference, AHardwareFile& file)
    {
        // Extraction runs on a copy, which leaves the document's element as it was.
        TiXmlElement copy(reference);
        copy >> file;
    }

    void ReadReference(const tinyxml2::XMLElement& reference, AHardwareFile& file)
    {
        reference >> file;
    }

    // Declared here because ReadTrack uses them; they are defined after the public event writers.
    template <typename Element>
    bool ReadNoteEventFrom(const Element& element, ANoteEvent& event);
    template <typename Element>
    bool ReadControlEventFrom(const Element& element, AControlEvent& event);

    // Reads the track; false when its kit reference lay outside its store and was refused.
    template <typename Element>
    bool ReadTrack(const Element& element, ATrack& track)
    {
        bool refused = false;
        // A missing KitReference leaves the track's kit untouched.
        if (const Element* reference = element.FirstChildElement(kKitReferenceNodeName))
        {
            AHardwareFile file;
            ReadReference(*reference, file);
            std::string path;
            // The reference is refused when it names a non-empty FilePath but the file read from
            // it has no relative path, as happens for a file outside its store. The track is still
            // given that file, which names no kit.
            if (ValueText(reference, "FilePath", path) && !path.empty() && file.GetRelativePath().empty())
            {
                NoteLostKit(static_cast<int>(track.Id()), path);
                refused = true;
            }
            track.SetKit(file);
        }
        const int bars = ReadInt(&element, kBarLengthNodeName, 4);
        const int quantization = ReadInt(&element, kQuantizationNodeName, kFileQuantizationDefault);
        const bool external = ReadBool(&element, kExternalNodeName, false);
        // Values are clamped, not refused: for example, 0 bars becomes APattern::MinBarLength(),
        // and a quantization above the maximum becomes APattern::MaxQuantization(). Length, grid
        // and external flag are all set before any event is added to the track.
        track.SetBarLength(std::min(std::max(bars, APattern::MinBarLength()), APattern::MaxBarLength()));
        track.SetQuantization(static_cast<QuantizeIndex>(
            std::min(std::max(quantization, APattern::MinQuantization()), APattern::MaxQuantization())));
        track.SetExternal(external);
        track.SetMixx(ReadMixx(element.FirstChildElement(kMixxNodeName)));
        if (const Element* events = element.FirstChildElement(kEventListNodeName))
        {
            for (const Element* item = events->FirstChildElement(kNoteEventNodeName); item != nullptr;
                 item = NextSiblingElement(item))
            {
                ANoteEvent event;
                // A rejected event is skipped, and the rest of the list is still read.
                if (ReadNoteEventFrom(*item, event))
                    track.AddNoteEvent(event, false);
            }
        }
        if (const Element* controls = element.FirstChildElement(kControlEventListNodeName))
        {
            for (const Element* item = controls->FirstChildElement(kControlEventNodeName); item != nullptr;
                 item = NextSiblingElement(item))
            {
                AControlEvent event;
                if (ReadControlEventFrom(*item, event))
                    track.AddControlEvent(event, false);
            }
        }
        return !refused;
    }

    template <typename Element>
    int ReadPpq(const Element& element, const APattern& pattern)
    {
        const int read = ReadInt(&element, kPpqName, -1);
        // A pattern named NewPattern.tnpt ignores the file's value and takes the system's default
        // PPQ. It takes 96 instead when no settings are installed or the setting lies outside
        // kMinPpq to kMaxPpq.
        if (pattern.Name().GetFileName() == kNewPatternFileName)
        {
            const ASystemSettings* settings = ASystemSettings::Installed();
            const int ppq = settings != nullptr ? static_cast<int>(settings->DefaultPpq()) : 96;
            return ppq >= kMinPpq && ppq <= kMaxPpq ? ppq : 96;
        }
        // For example, 24 is kept, while 10 or a missing PPQ gives 48.
        return read >= kMinPpq && read <= kMaxPpq ? read : kFilePpqDefault;
    }

    template <typename Element>
    void ReadTree(const Element& element, APattern& pattern)
    {
        pattern.SetWritable(ReadBool(&element, kWritableNodeName, true));
        // For example, 0 or a negative tempo gives 120, and 1000 gives APattern::MaxTempo(). A NaN
        // also fails tempo > 0 and gives 120.
        const float tempo = ReadFloat(&element, kTempoNodeName, 120.0f);
        // Held to the editor's range: a tempo near 0 would make a tick endless.
        pattern.SetTempo(tempo > 0.0f ? std::clamp(tempo, APattern::MinTempo(), APattern::MaxTempo()) : 120.0f, true);
        const int ppq = ReadPpq(element, pattern);
        // The PPQ is set before the properties and tracks are read, and set again at the end so
        // that the pattern keeps this value whatever the reading in between did.
        pattern.SetPpq(ppq);
        ReadInt(&element, kVersionName, -1);
        // Becomes true when any track's kit reference is refused; SetKitReferenceRefused records
        // it for the whole pattern.
        bool refused = false;
        std::for_each(APattern::PropertiesBegin(), APattern::PropertiesEnd(),
                      AXmlToPatternProperty<Element>(element, pattern, -1));
        if (const Element* list = element.FirstChildElement(kTrackListNodeName))
        {
            // Track i is the list's i-th element: an element of another name where a track
            // should be is read in its place, so no later track moves up.
            const Element* item = FirstChildElement(list);
            // The loop stops at the end of the list or after kNumTracks elements. Tracks past a
            // short list are not touched: a list of 3 fills tracks 0 to 2 only.
            for (int i = 0; i < APattern::kNumTracks && item != nullptr; ++i, item = NextSiblingElement(item))
            {
                if (!ReadTrack(*item, pattern.Track(i)))
                    refused = true;
            }
            // Runs for every track, whether it was read or not: each Id becomes its index, and its
            // filter mode is passed to the pattern.
            for (int i = 0; i < APattern::kNumTracks; ++i)
            {
                pattern.Track(i).SetId(static_cast<unsigned long>(i));
                pattern.SetMixxFilterMode(i, pattern.Track(i).MixxFilterMode(), true);
            }
        }
        pattern.SetPpq(ppq);
        pattern.SetKitReferenceRefused(refused);
    }
}

// std::to_chars in general form with 6 significant digits gives the same text in any locale. For
// example, 0.5f gives "0.5", 120.0f gives "120" and 1234567.0f gives "1.23457e+06"; 32 characters
// hold any such result.
std::string APatternFile::FloatText(float value)
{
    char buffer[32];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

// Unlike WriteNoteEventTo, no NoteEvent element is opened here; the caller supplies and names the
// element.
void APatternFile::WriteNoteEvent(TiXmlElement& element, const ANoteEvent& event)
{
    // The event's values go into the element itself.
    ATreeOutput out(element);
    WriteUnsigned(out, "Note", event.fNote);
    WriteFloat(out, "Volume", event.fVelocity);
    WriteInt(out, "When", event.RawTick());
    WriteInt(out, "Offset", event.fOffset);
    WriteInt(out, "Duration", event.fDuration);
}

void APatternFile::WriteControlEvent(TiXmlElement& element, const AControlEvent& event)
{
    ATreeOutput out(element);
    WriteUnsigned(out, "Controller", event.fControllerId);
    WriteFloat(out, "Value", event.fValue);
    WriteInt(out, "When", event.fTick);
}

namespace
{
    template <typename Element>
    bool ReadNoteEventFrom(const Element& element, ANoteEvent& event)
    {
        // A missing Note reads as 0 and is accepted. A note below 0, or at or above
        // ATrack::kNumNotes, rejects the event.
        const long note = ReadInt(&element, "Note", 0);
        if (note < 0 || note >= ATrack::kNumNotes)
            return false;
        const long tick = ReadInt(&element, "When", -1);
        const long offset = ReadInt(&element, "Offset", 0);
        const long duration = ReadInt(&element, "Duration", ANoteEvent::kNoDuration);
        // All checks come before any field is set, so a rejected event leaves event unchanged. For
        // example, a When of 300000000 exceeds 1 << 28 and the event is dropped.
        if (!TickInRange(tick) || offset < -kMaxTicks || offset > kMaxTicks || !TickInRange(duration))
            return false;
        event.fNote = static_cast<uint32_t>(note);
        event.fVelocity = ReadFloat(&element, "Volume", 0.0f);
        event.SetRawTick(static_cast<int32_t>(tick));
        event.SetOffset(static_cast<int32_t>(offset));
        event.fDuration = static_cast<int32_t>(duration);
        return true;
    }

    template <typename Element>
    bool ReadControlEventFrom(const Element& element, AControlEvent& event)
    {
        const long tick = ReadInt(&element, "When", -1);
        if (!TickInRange(tick))
            return false;
        // Only the tick can reject a control event; a missing controller or value reads as 0.
        event.fControllerId = static_cast<uint32_t>(ReadInt(&element, "Controller", 0));
        event.fValue = ReadFloat(&element, "Value", 0.0f);
        event.fTick = static_cast<int32_t>(tick);
        return true;
    }

    // The pattern files' parser: TinyXML-2, with white space in texts condensed as TinyXML
    // does it, so a file reads the same either way.
    class PatternDocument : public tinyxml2::XMLDocument
    {
    public:
        // The true argument makes TinyXML-2 translate character entities such as &amp;.
        PatternDocument() : tinyxml2::XMLDocument(true, tinyxml2::COLLAPSE_WHITESPACE) {}
    };
}

// Reads an event the same way as for pattern files, here from a TinyXML element.
bool APatternFile::ReadNoteEvent(const TiXmlElement& element, ANoteEvent& event)
{
    return ReadNoteEventFrom(element, event);
}

bool APatternFile::ReadControlEvent(const TiXmlElement& element, AControlEvent& event)
{
    return ReadControlEventFrom(element, event);
}

// The pattern's elements go straight into element; the caller supplies that root.
void APatternFile::WriteTree(APattern& pattern, TiXmlElement& element)
{
    ATreeOutput out(element);
    WriteTreeTo(out, pattern);
}

bool APatternFile::SaveToFile(APattern* pattern, const AHardwareFile& file)
{
    if (pattern == nullptr)
        return false;
    // A file on the factory filesystem is refused before any text is built.
    if (AHardwareFileManager::IsFactoryFilesystem(file.GetFilesystem()))
    {
        std::cerr << "Pattern not saved: the factory store cannot be written (" << file.GetRelativePath() << ")\n";
        return false;
    }
    // Printed straight away, as TinyXML would print the tree.
    ATextOutput out;
    // Each note entry is written as two events, so it counts twice. For example, 100 notes and 50
    // control events give 250 events and a reserve of 32768 + 50000 = 82768 characters.
    size_t events = 0;
    for (const ATrack* track = pattern->TracksBegin(); track != pattern->TracksEnd(); ++track)
        events += 2 * track->NoteEventCount() + track->ControlEventCount();
    out.Reserve(32768 + 200 * events);
    out.Open(RootNodeName());
    WriteTreeTo(out, *pattern);
    out.Close();
    std::string error;
    bool saved = false;
    try
    {
        // An empty relative path saves nothing, and the reported error is then empty. An exception
        // from the write is caught and its message is reported the same way.
        saved = !file.GetRelativePath().empty() &&
                Platform::WriteFileAtomically(file.GetAbsolutePath(), out.Text().data(), out.Text().size(), error);
    }
    catch (const std::exception& exception)
    {
        error = exception.what();
    }
    if (!saved)
        std::cerr << "Pattern not saved (" << file.GetRelativePath() << "): " << error << "\n";
    return saved;
}

bool APatternFile::ReadDocument(const AHardwareFile& file, tinyxml2::XMLDocument& document,
                                const tinyxml2::XMLElement*& root)
{
    // root is reset first so that it is null after every failure.
    root = nullptr;
    if (!file.Exists())
    {
        // A missing file is reported on std::cout; other failures are reported on std::cerr.
        std::cout << file << " Is Missing\n";
        return false;
    }
    std::string error;
    if (XmlFile::Load(file.GetAbsolutePathWithoutCreating(), document, error))
    {
        // The document's root must be named RootNodeName(). A well-formed file with another root
        // is reported as not read.
        root = document.FirstChildElement(RootNodeName());
        if (root != nullptr)
            return true;
        error = "no \"" + std::string(RootNodeName()) + "\" element";
    }
    std::cerr << "Pattern not read (" << file.GetRelativePath() << "): " << error << "\n";
    return false;
}

bool APatternFile::IsReadable(const AHardwareFile& file)
{
    // The whole file is parsed and then discarded; only whether the parse succeeded is returned.
    PatternDocument document;
    const tinyxml2::XMLElement* root = nullptr;
    return ReadDocument(file, document, root);
}

bool APatternFile::LoadFromFile(APattern* pattern, const AHardwareFile& file)
{
    if (pattern == nullptr)
        return false;
    PatternDocument document;
    const tinyxml2::XMLElement* root = nullptr;
    if (!ReadDocument(file, document, root))
        return false;
    // The tracks are emptied only once the file has been read whole.
    for (ATrack* track = pattern->TracksBegin(); track != pattern->TracksEnd(); ++track)
        track->Clear();
    // ReadTree runs before SetName, so ReadPpq's new-pattern test sees the name the pattern had
    // before this load.
    ReadTree(*root, *pattern);
    pattern->SetName(file, true);
    return true;
}

bool APatternFile::LoadFromXml(APattern* pattern, const TiXmlElement& element)
{
    // Unlike LoadFromFile, the tracks are not cleared first, so the element's events are added to
    // what the tracks already hold. True is returned even for a null pattern.
    if (pattern != nullptr)
        ReadTree(element, *pattern);
    return true;
}

bool APatternFile::LoadFromXml(APattern* pattern, const tinyxml2::XMLElement& element)
{
    if (pattern != nullptr)
        ReadTree(element, *pattern);
    return true;
}

void APatternFile::WriteState(APattern* pattern, TiXmlElement& element)
{
    if (pattern == nullptr)
        return;
    pattern->Load();
    WriteTree(*pattern, element);
    TiXmlElement& kits = XmlUtil::AppendElement(element, kKitListNodeName);
    // Each kit is written with its state, its track number and its file attributes. A track
    // without a kit gets no element, and LoadKitList then gives it no kit.
    for (int track = 0; track < APattern::kNumTracks; ++track)
    {
        ADrumkit* kit = pattern->KitForTrack(track);
        if (kit == nullptr)
            continue;
        TiXmlElement& item = XmlUtil::AppendElement(kits, ADrumkit::RootNodeName().c_str());
        kit->WriteState(&item);
        item.SetAttribute(kTrackAttribute, track);
        XmlUtil::SetFileAttributes(item, kit->GetFile());
        // The kit obtained from KitForTrack is released once its state has been written.
        kit->ReleaseRef();
    }
}

bool APatternFile::LoadKitList(APattern* pattern, const TiXmlElement& element)
{
    const TiXmlElement* kits = element.FirstChildElement(kKitListNodeName);
    if (pattern == nullptr || kits == nullptr)
        return false;
    // Marks the tracks that had an element, so that the final loop can give every other track no
    // kit.
    bool assigned[APattern::kNumTracks] = {};
    const std::string kitNode = ADrumkit::RootNodeName();
    for (const TiXmlElement* item = kits->FirstChildElement(kitNode.c_str()); item != nullptr;
         item = item->NextSiblingElement(kitNode.c_str()))
    {
        const char* trackText = item->Attribute(kTrackAttribute);
        if (trackText == nullptr)
            continue;
        char* end = nullptr;
        // strtol reads leading digits, so "3" and "3x" both give track 3. An attribute of "x" or
        // "-1", or any number from kNumTracks up, skips the element.
        const long track = std::strtol(trackText, &end, 10);
        if (end == trackText || track < 0 || track >= APattern::kNumTracks)
            continue;
        ADrumkit* kit = nullptr;
        try
        {
            // A kit that fails to load, whether by exception or by a null result, still counts:
            // the track is marked and gets no kit.
            kit = ADrumkit::load(item, static_cast<BroadcastMessageId>(0), nullptr, nullptr, nullptr);
        }
        catch (const std::exception&)
        {
            kit = nullptr;
        }
        if (kit != nullptr)
        {
            const char* path = item->Attribute(XmlUtil::kPathAttribute);
            const char* filesystem = item->Attribute(XmlUtil::kFileSystemAttribute);
            const AHardwareFile file(path != nullptr ? path : "", filesystem != nullptr ? filesystem : "");
            // A non-empty path that resolves to no relative path lies outside its store; the kit
            // is then dropped and the track gets none.
            if (path != nullptr && *path != '\0' && file.GetRelativePath().empty())
            {
                NoteLostKit(static_cast<int>(track), path);
                kit->ReleaseRef();
                kit = nullptr;
            }
            else
            {
                // A kit read from the state takes the file's name and is made read-only.
                kit->setName(file);
                kit->setWritable(false);
            }
        }
        // When two elements name the same track, the track keeps the kit assigned last.
        pattern->AssignKitToTrack(kit, static_cast<int>(track));
        assigned[track] = true;
        // The reference returned by load is released after the pattern has been given the kit.
        if (kit != nullptr)
            kit->ReleaseRef();
    }
    for (int track = 0; track < APattern::kNumTracks; ++track)
    {
        if (!assigned[track])
            pattern->AssignKitToTrack(static_cast<ADrumkit*>(nullptr), track);
    }
    return true;
}

void APatternFile::RemovePatternFile(const APattern* pattern)
{
    if (pattern == nullptr)
        return;
    try
    {
        // An exception derived from std::exception during deletion is reported on std::cerr and is
        // not passed on to the caller.
        pattern->Path().DeleteOnDisk();
    }
    catch (const std::exception& error)
    {
        std::cerr << error.what() << "\n";
    }
}
