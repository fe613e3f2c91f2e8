/*
 * Saves and loads a pattern as a tinyxml tree. WriteTree and ReadTree handle pattern-wide values,
 * property handlers and each track with its kit reference, Mixx, note events and control events.
 * SaveToFile and LoadFromFile wrap these with store checks and disk I/O. On reading, PPQ, tempo,
 * bar length, quantization and event ticks are limited to ranges, and absent values fall back to
 * defaults. WriteState adds a KitList holding each track's kit state; LoadKitList reads it back
 * and gives a null kit to every track without a usable entry.
 */
#include "firmware/modes/pattern/file/APatternFile.h"

#include "base/xml/LocalFileMng.h"
#include "base/xml/XmlFile.h"
#include "base/errors/AFileException.h"
#include "firmware/core/firmware/AFirmware.h"
#include "base/errors/AImplementationException.h"
#include "base/util/Utility.h"
#include "base/xml/XmlUtil.h"
#include "firmware/modes/kit/model/ADrumkit.h"
#include "firmware/modes/pattern/model/APattern.h"
#include "firmware/modes/pattern/properties/APatternPropertyHandler.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <iostream>

namespace
{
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
    // A pattern whose current name has this file name takes its PPQ from the system settings
    // instead of the file; see ReadPpq.
    const char* const kNewPatternFileName = "NewPattern.tnpt";

    // Resolutions a pattern may have: every one gives a grid of at least one tick.
    const int kMinPpq = 16;
    const int kMaxPpq = 9600;
    // Used when a file's PPQ is absent or outside kMinPpq–kMaxPpq.
    const int kFilePpqDefault = 48;
    // Ticks, offsets and durations a file may give: far beyond any pattern, far from overflow.
    const long kMaxTicks = 1L << 28;

    bool TickInRange(long tick)
    {
        // -1 passes, so a missing When, which reads as -1, is still accepted.
        return tick >= -1 && tick <= kMaxTicks;
    }
    // Quantization for a track element that gives none; it is clamped afterwards like any read
    // value.
    const int kFileQuantizationDefault = 2;

    // The text of the first child of the first child element of that name; false when absent
    // or empty.
    bool ValueText(const TiXmlNode* node, const char* name, std::string& text)
    {
        if (node == nullptr)
            return false;
        const TiXmlElement* child = node->FirstChildElement(name);
        if (child == nullptr)
            return false;
        const TiXmlNode* content = child->FirstChild();
        // An element with no child, such as an empty Tempo element, counts as absent.
        if (content == nullptr || content->Value() == nullptr)
            return false;
        text = content->Value();
        return true;
    }

    int ReadInt(const TiXmlNode* node, const char* name, int defaultValue)
    {
        std::string text;
        // ValueText only tests that text is present; the library call does the parsing, so an
        // empty element keeps the default.
        return ValueText(node, name, text) ? D2Urod::LocalFileMng::readXmlInt(node, name, defaultValue) : defaultValue;
    }

    // Decimal text in the C locale: leading blanks, a sign, digits, a fraction, an exponent.
    float ReadFloat(const TiXmlNode* node, const char* name, float defaultValue)
    {
        std::string text;
        if (!ValueText(node, name, text))
            return defaultValue;
        const char* begin = text.c_str();
        const char* end = begin + text.size();
        // std::from_chars accepts neither leading whitespace nor a '+' sign, so both are skipped
        // here; a '-' it handles itself.
        while (begin != end && std::isspace(static_cast<unsigned char>(*begin)))
            ++begin;
        if (begin != end && *begin == '+')
            ++begin;
        float value = 0.0f;
        const std::from_chars_result result = std::from_chars(begin, end, value, std::chars_format::general);
        // Text that is present but cannot be parsed gives 0, not the default: "abc" for Tempo
        // reads as 0, which ReadTree then replaces with 120. Trailing text after a number is
        // ignored, so "12.5x" reads as 12.5.
        return result.ec == std::errc() ? value : 0.0f;
    }

    bool ReadBool(const TiXmlNode* node, const char* name, bool defaultValue)
    {
        std::string text;
        // Only the exact text "true" is true; "TRUE" or "1" reads as false.
        return ValueText(node, name, text) ? text == "true" : defaultValue;
    }

    void WriteInt(TiXmlNode& node, const char* name, long value)
    {
        D2Urod::LocalFileMng::writeXmlString(&node, name, std::to_string(value));
    }

    void WriteUnsigned(TiXmlNode& node, const char* name, unsigned long value)
    {
        D2Urod::LocalFileMng::writeXmlString(&node, name, std::to_string(value));
    }

    void WriteFloat(TiXmlNode& node, const char* name, float value)
    {
        D2Urod::LocalFileMng::writeXmlString(&node, name, APatternFile::FloatText(value));
    }

    // A property's element name: spaces and hyphens become "_".
    std::string PropertyElementName(const APatternPropertyHandler& handler)
    {
        // For example, a name "A-B C" becomes "A_B_C", so the element name has no spaces or
        // hyphens.
        return Utility::ReplaceChars(handler.fName, " -", "_");
    }

    // Writes a pattern-wide property under its element name; a track's own is skipped.
    class APatternPropertyToXml
    {
    public:
        APatternPropertyToXml(TiXmlElement& element, APattern& pattern, int track)
            : fElement(element), fPattern(pattern), fTrack(track)
        {
        }
        void operator()(const APatternPropertyHandler* handler) const
        {
            int value;
            try
            {
                // A throw here means the handler has no value for track -1, so nothing is written
                // for it.
                value = handler->Value(&fPattern, fTrack);
            }
            catch (const AImplementationException&)
            {
                return;
            }
            WriteInt(fElement, PropertyElementName(*handler).c_str(), value);
        }

    private:
        TiXmlElement& fElement;
        APattern& fPattern;
        int fTrack;
    };

    // Reads a pattern-wide property, limited to its handler's range.
    class AXmlToPatternProperty
    {
    public:
        AXmlToPatternProperty(const TiXmlElement& element, APattern& pattern, int track)
            : fElement(element), fPattern(pattern), fTrack(track)
        {
        }
        void operator()(const APatternPropertyHandler* handler) const
        {
            int current;
            try
            {
                current = handler->Value(&fPattern, fTrack);
            }
            catch (const AImplementationException&)
            {
                return;
            }
            // The current value is the default, so an absent element leaves the property
            // unchanged.
            const long read = ReadInt(&fElement, PropertyElementName(*handler).c_str(), current);
            // The file value is passed as its difference from the current one: current 5 and file
            // 8 give 3.
            handler->SetValue(&fPattern, fTrack, true, static_cast<float>(read - current), true);
        }

    private:
        const TiXmlElement& fElement;
        APattern& fPattern;
        int fTrack;
    };

    // A file read from the pattern that lies outside its store has no path: the track then
    // plays no kit.
    void NoteLostKit(int track, const std::string& path)
    {
        // Track numbers print from 1, so index 0 shows as track 1.
        std::cerr << "Pattern track " << track + 1 << ": kit \"" << path << "\" lies outside its store; no kit\n";
    }

    void WriteMixx(TiXmlElement& element, const AMixx& mixx)
    {
        WriteInt(element, kLevelName, mixx.Level());
        WriteInt(element, kPanName, mixx.Pan());
        WriteInt(element, kFreakSendName, mixx.FreakSend());
        WriteInt(element, kDelaySendName, mixx.DelaySend());
        WriteInt(element, kVerbSendName, mixx.VerbSend());
        WriteInt(element, kFilterModeName, mixx.FilterMode());
        for (int i = 0; i < AMixx::kNumFilterParams; ++i)
            WriteInt(element, mixx.FilterParam(i).first.c_str(), mixx.FilterParam(i).second);
    }

    AMixx ReadMixx(const TiXmlElement* element)
    {
        AMixx mixx;
        // Absent values take defaults: level 100, centred pan, the default send for all three
        // sends, filter mode 0 and filter parameters 63.
        mixx.SetLevel(ReadInt(element, kLevelName, 100));
        mixx.SetPan(ReadInt(element, kPanName, AMixx::kPanCenter));
        mixx.SetFreakSend(ReadInt(element, kFreakSendName, AMixx::DefaultSend()));
        mixx.SetDelaySend(ReadInt(element, kDelaySendName, AMixx::DefaultSend()));
        mixx.SetVerbSend(ReadInt(element, kVerbSendName, AMixx::DefaultSend()));
        mixx.SetFilterMode(ReadInt(element, kFilterModeName, 0));
        for (int i = 0; i < AMixx::kNumFilterParams; ++i)
            mixx.SetFilterParamValue(i, ReadInt(element, mixx.FilterParam(i).first.c_str(), 63));
        return mixx;
    }

    void WriteTrack(TiXmlElement& element, const ATrack& track)
    {
        TiXmlElement reference(kKitReferenceNodeName);
        // The kit's file is streamed into the KitReference element; ReadTrack streams it back out
        // with >>.
        reference << track.KitPath();
        element.InsertEndChild(reference);
        WriteInt(element, kBarLengthNodeName, track.BarLength());
        WriteInt(element, kQuantizationNodeName, track.Quantization());
        D2Urod::LocalFileMng::writeXmlBool(&element, kExternalNodeName, track.IsExternal());
        TiXmlElement mixx(kMixxNodeName);
        WriteMixx(mixx, track.Mixx());
        element.InsertEndChild(mixx);
        ATrack::NoteEntries notes;
        ATrack::ControlEvents controls;
        track.CopyNoteEntries(std::inserter(notes, notes.end()));
        track.CopyControlEvents(std::inserter(controls, controls.end()));
        TiXmlElement events(kEventListNodeName);
        for (const ATrack::ANoteEntry& entry : notes)
        {
            TiXmlElement on(kNoteEventNodeName);
            // Each note entry is written as two NoteEvent elements: the on event as stored, then
            // an off event for the same note at fRawOffTick with kNoDuration.
            APatternFile::WriteNoteEvent(on, entry.fOn);
            events.InsertEndChild(on);
            TiXmlElement off(kNoteEventNodeName);
            APatternFile::WriteNoteEvent(off,
                                         ANoteEvent(entry.fOn.fNote, 0.0f, entry.fRawOffTick, -1, 0, ANoteEvent::kNoDuration));
            events.InsertEndChild(off);
        }
        element.InsertEndChild(events);
        TiXmlElement controlList(kControlEventListNodeName);
        for (const AControlEvent& control : controls)
        {
            TiXmlElement item(kControlEventNodeName);
            APatternFile::WriteControlEvent(item, control);
            controlList.InsertEndChild(item);
        }
        element.InsertEndChild(controlList);
    }

    void ReadTrack(const TiXmlElement& element, ATrack& track)
    {
        // A track element without a KitReference leaves the track's current kit unchanged.
        if (const TiXmlElement* reference = element.FirstChildElement(kKitReferenceNodeName))
        {
            AHardwareFile file;
            TiXmlElement copy(*reference);
            copy >> file;
            std::string path;
            // If a FilePath is given but the file has no relative path, the kit lay outside its
            // store. It is reported, and the file is still set on the track.
            if (ValueText(reference, "FilePath", path) && !path.empty() && file.GetRelativePath().empty())
                NoteLostKit(static_cast<int>(track.Id()), path);
            track.SetKit(file);
        }
        // An absent bar length reads as 4 and an absent quantization as kFileQuantizationDefault;
        // both are then clamped.
        const int bars = ReadInt(&element, kBarLengthNodeName, 4);
        const int quantization = ReadInt(&element, kQuantizationNodeName, kFileQuantizationDefault);
        const bool external = ReadBool(&element, kExternalNodeName, false);
        // Clamped to the pattern's limits, so a file giving 0 bars gets MinBarLength.
        track.SetBarLength(std::min(std::max(bars, APattern::MinBarLength()), APattern::MaxBarLength()));
        track.SetQuantization(static_cast<QuantizeIndex>(
            std::min(std::max(quantization, APattern::MinQuantization()), APattern::MaxQuantization())));
        track.SetExternal(external);
        track.SetMixx(ReadMixx(element.FirstChildElement(kMixxNodeName)));
        if (const TiXmlElement* events = element.FirstChildElement(kEventListNodeName))
        {
            // Events that ReadNoteEvent rejects are skipped, and the rest are added in file order.
            for (const TiXmlElement* item = events->FirstChildElement(kNoteEventNodeName); item != nullptr;
                 item = item->NextSiblingElement())
            {
                ANoteEvent event;
                if (APatternFile::ReadNoteEvent(*item, event))
                    track.AddNoteEvent(event, false);
            }
        }
        if (const TiXmlElement* controls = element.FirstChildElement(kControlEventListNodeName))
        {
            for (const TiXmlElement* item = controls->FirstChildElement(kControlEventNodeName); item != nullptr;
                 item = item->NextSiblingElement())
            {
                AControlEvent event;
                if (APatternFile::ReadControlEvent(*item, event))
                    track.AddControlEvent(event, false);
            }
        }
    }

    int ReadPpq(const TiXmlElement& element, const APattern& pattern)
    {
        const int read = ReadInt(&element, kPpqName, -1);
        // A pattern still named NewPattern.tnpt ignores the file's PPQ. It uses the system default
        // instead, or 96 when the settings are missing or out of range.
        if (pattern.Name().GetFileName() == kNewPatternFileName)
        {
            const ASystemSettings* settings = AFirmware::SystemSettingsSingleton();
            const int ppq = settings != nullptr ? static_cast<int>(settings->DefaultPpq()) : 96;
            return ppq >= kMinPpq && ppq <= kMaxPpq ? ppq : 96;
        }
        // For example, a file PPQ of 8 or 20000 gives 48.
        return read >= kMinPpq && read <= kMaxPpq ? read : kFilePpqDefault;
    }

    void ReadTree(const TiXmlElement& element, APattern& pattern)
    {
        pattern.SetWritable(ReadBool(&element, kWritableNodeName, true));
        // An unparsable or non-positive tempo gives 120; a value outside the editor's range is
        // clamped to MinTempo or MaxTempo.
        const float tempo = ReadFloat(&element, kTempoNodeName, 120.0f);
        // Held to the editor's range: a tempo near 0 would make a tick endless.
        pattern.SetTempo(tempo > 0.0f ? std::clamp(tempo, APattern::MinTempo(), APattern::MaxTempo()) : 120.0f, true);
        const int ppq = ReadPpq(element, pattern);
        pattern.SetPpq(ppq);
        // No reading step depends on the file's version; the value is read and discarded.
        ReadInt(&element, kVersionName, -1);
        std::for_each(APattern::PropertiesBegin(), APattern::PropertiesEnd(), AXmlToPatternProperty(element, pattern, -1));
        if (const TiXmlElement* list = element.FirstChildElement(kTrackListNodeName))
        {
            const TiXmlElement* item = list->FirstChildElement(kTrackNodeName);
            // Only the first kNumTracks Track elements are read; tracks the list does not reach
            // keep their current content.
            for (int i = 0; i < APattern::kNumTracks && item != nullptr; ++i, item = item->NextSiblingElement())
                ReadTrack(*item, pattern.Track(i));
            for (int i = 0; i < APattern::kNumTracks; ++i)
            {
                // Ids follow list position. Every track's filter mode is pushed to the pattern
                // again, including tracks the file did not list.
                pattern.Track(i).SetId(static_cast<unsigned long>(i));
                pattern.SetMixxFilterMode(i, pattern.Track(i).MixxFilterMode(), true);
            }
        }
        // Set again after the tracks, so the pattern ends at this PPQ even if reading properties
        // or tracks changed it.
        pattern.SetPpq(ppq);
    }
}

std::string APatternFile::FloatText(float value)
{
    char buffer[32];
    // General form with 6 significant digits: 120.0f writes "120" and 0.5f writes "0.5".
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

void APatternFile::WriteNoteEvent(TiXmlElement& element, const ANoteEvent& event)
{
    // Writes Note, Volume, When, Offset and Duration, the same names ReadNoteEvent reads.
    WriteUnsigned(element, "Note", event.fNote);
    WriteFloat(element, "Volume", event.fVelocity);
    WriteInt(element, "When", event.RawTick());
    WriteInt(element, "Offset", event.fOffset);
    WriteInt(element, "Duration", event.fDuration);
}

void APatternFile::WriteControlEvent(TiXmlElement& element, const AControlEvent& event)
{
    WriteUnsigned(element, "Controller", event.fControllerId);
    WriteFloat(element, "Value", event.fValue);
    WriteInt(element, "When", event.fTick);
}

bool APatternFile::ReadNoteEvent(const TiXmlElement& element, ANoteEvent& event)
{
    const long note = ReadInt(&element, "Note", 0);
    // Out-of-range notes are rejected rather than clamped: note -1 or kNumNotes drops the event.
    if (note < 0 || note >= ATrack::kNumNotes)
        return false;
    const long tick = ReadInt(&element, "When", -1);
    const long offset = ReadInt(&element, "Offset", 0);
    const long duration = ReadInt(&element, "Duration", ANoteEvent::kNoDuration);
    // Tick and duration must lie between -1 and kMaxTicks (2^28), and the offset between
    // -kMaxTicks and kMaxTicks; otherwise the whole event is dropped.
    if (!TickInRange(tick) || offset < -kMaxTicks || offset > kMaxTicks || !TickInRange(duration))
        return false;
    event.fNote = static_cast<uint32_t>(note);
    // An absent or unparsable Volume reads as 0.
    event.fVelocity = ReadFloat(&element, "Volume", 0.0f);
    event.SetRawTick(static_cast<int32_t>(tick));
    event.SetOffset(static_cast<int32_t>(offset));
    event.fDuration = static_cast<int32_t>(duration);
    return true;
}

bool APatternFile::ReadControlEvent(const TiXmlElement& element, AControlEvent& event)
{
    const long tick = ReadInt(&element, "When", -1);
    if (!TickInRange(tick))
        return false;
    // Only the tick can reject a control event; an absent Controller or Value falls back to 0.
    event.fControllerId = static_cast<uint32_t>(ReadInt(&element, "Controller", 0));
    event.fValue = ReadFloat(&element, "Value", 0.0f);
    event.fTick = static_cast<int32_t>(tick);
    return true;
}

void APatternFile::WriteTree(APattern& pattern, TiXmlElement& element)
{
    // Every saved tree starts with a fixed Notes text, which ReadTree does not read.
    D2Urod::LocalFileMng::writeXmlString(&element, "Notes", "Created with the Tandor");
    D2Urod::LocalFileMng::writeXmlBool(&element, kWritableNodeName, pattern.Writable());
    WriteInt(element, kPpqName, pattern.Ppq());
    WriteInt(element, kVersionName, kCurrentVersion);
    WriteFloat(element, kTempoNodeName, pattern.Tempo());
    std::for_each(APattern::PropertiesBegin(), APattern::PropertiesEnd(), APatternPropertyToXml(element, pattern, -1));
    TiXmlElement list(kTrackListNodeName);
    for (const ATrack* track = pattern.TracksBegin(); track != pattern.TracksEnd(); ++track)
    {
        TiXmlElement item(kTrackNodeName);
        WriteTrack(item, *track);
        list.InsertEndChild(item);
    }
    element.InsertEndChild(list);
}

bool APatternFile::SaveToFile(APattern* pattern, const AHardwareFile& file)
{
    if (pattern == nullptr)
        return false;
    // Factory storage is refused before any XML is built.
    if (AHardwareFileManager::IsFactoryFilesystem(file.GetFilesystem()))
    {
        std::cerr << "Pattern not saved: the factory store cannot be written (" << file.GetRelativePath() << ")\n";
        return false;
    }
    TiXmlDocument document;
    TiXmlElement root(RootNodeName());
    WriteTree(*pattern, root);
    document.InsertEndChild(root);
    std::string error;
    bool saved = false;
    try
    {
        // An empty relative path fails without touching the disk. XmlFile::Save's error text, or
        // an exception's message, ends up in error.
        saved = !file.GetRelativePath().empty() && XmlFile::Save(file.GetAbsolutePath(), document, error);
    }
    catch (const std::exception& exception)
    {
        error = exception.what();
    }
    if (!saved)
        std::cerr << "Pattern not saved (" << file.GetRelativePath() << "): " << error << "\n";
    return saved;
}

bool APatternFile::ReadDocument(const AHardwareFile& file, TiXmlDocument& document, const TiXmlElement*& root)
{
    // root is reset first, so callers see null on every failure.
    root = nullptr;
    if (!file.Exists())
    {
        std::cout << file << " Is Missing\n";
        return false;
    }
    std::string error;
    // Load errors are dropped here; only the false result reaches the caller.
    if (!XmlFile::Load(file.GetAbsolutePathWithoutCreating(), document, error))
        return false;
    root = document.FirstChildElement(RootNodeName());
    // A document whose top element has another name fails like a missing file.
    return root != nullptr;
}

bool APatternFile::LoadFromFile(APattern* pattern, const AHardwareFile& file)
{
    if (pattern == nullptr)
        return false;
    TiXmlDocument document;
    const TiXmlElement* root = nullptr;
    if (!ReadDocument(file, document, root))
        return false;
    // The name is set after reading, so ReadPpq sees the pattern's previous name when checking for
    // NewPattern.tnpt.
    LoadFromXml(pattern, *root);
    pattern->SetName(file, true);
    return true;
}

bool APatternFile::LoadFromXml(APattern* pattern, const TiXmlElement& element)
{
    if (pattern != nullptr)
        ReadTree(element, *pattern);
    // Always reports success, even for a null pattern or an element that gave nothing usable.
    return true;
}

void APatternFile::WriteState(APattern* pattern, TiXmlElement& element)
{
    if (pattern == nullptr)
        return;
    pattern->Load();
    WriteTree(*pattern, element);
    TiXmlElement kits(kKitListNodeName);
    for (int track = 0; track < APattern::kNumTracks; ++track)
    {
        ADrumkit* kit = pattern->KitForTrack(track);
        if (kit == nullptr)
            continue;
        TiXmlElement item(ADrumkit::RootNodeName().c_str());
        kit->WriteState(&item);
        // The track index and the kit's file go in attributes, so LoadKitList can match the entry
        // to its track and restore the kit's name.
        item.SetAttribute(kTrackAttribute, track);
        XmlUtil::SetFileAttributes(item, kit->GetFile());
        kits.InsertEndChild(item);
        // Each kit obtained from KitForTrack is released once its state has been written.
        kit->ReleaseRef();
    }
    element.InsertEndChild(kits);
}

bool APatternFile::LoadKitList(APattern* pattern, const TiXmlElement& element)
{
    const TiXmlElement* kits = element.FirstChildElement(kKitListNodeName);
    if (pattern == nullptr || kits == nullptr)
        return false;
    // Records which tracks got an entry, so the remaining ones can be cleared after the loop.
    bool assigned[APattern::kNumTracks] = {};
    const std::string kitNode = ADrumkit::RootNodeName();
    for (const TiXmlElement* item = kits->FirstChildElement(kitNode.c_str()); item != nullptr;
         item = item->NextSiblingElement(kitNode.c_str()))
    {
        const char* trackText = item->Attribute(kTrackAttribute);
        if (trackText == nullptr)
            continue;
        char* end = nullptr;
        const long track = std::strtol(trackText, &end, 10);
        // Entries with a missing, non-numeric or out-of-range track attribute are skipped. strtol
        // stops at the first non-digit, so "3x" counts as track 3.
        if (end == trackText || track < 0 || track >= APattern::kNumTracks)
            continue;
        ADrumkit* kit = nullptr;
        try
        {
            // A kit that throws while loading is treated like a null one: the track is still
            // assigned, with no kit.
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
            // The file is built from the saved path and filesystem attributes, with empty strings
            // where an attribute is absent.
            const AHardwareFile file(path != nullptr ? path : "", filesystem != nullptr ? filesystem : "");
            // A path that is given but yields an empty relative path lies outside its store, so
            // the kit is released and the track gets none.
            if (path != nullptr && *path != '\0' && file.GetRelativePath().empty())
            {
                NoteLostKit(static_cast<int>(track), path);
                kit->ReleaseRef();
                kit = nullptr;
            }
            else
            {
                kit->setName(file);
                // Kits restored from state take the file's name and are not writable.
                kit->setWritable(false);
            }
        }
        pattern->AssignKitToTrack(kit, static_cast<int>(track));
        // A second entry for the same track assigns again, so the last one wins.
        assigned[track] = true;
        if (kit != nullptr)
            kit->ReleaseRef();
    }
    for (int track = 0; track < APattern::kNumTracks; ++track)
    {
        if (!assigned[track])
            pattern->AssignKitToTrack(static_cast<ADrumkit*>(nullptr), track);
    }
    // Returns true whenever a KitList was present, even if none of its entries was usable.
    return true;
}

void APatternFile::RemovePatternFile(const APattern* pattern)
{
    if (pattern == nullptr)
        return;
    try
    {
        // Deletion errors are printed and swallowed; nothing reaches the caller.
        pattern->Path().DeleteOnDisk();
    }
    catch (const std::exception& error)
    {
        std::cerr << error.what() << "\n";
    }
}
