// The song file (".tnsn", root "SongData"): the element the song is written to and read from,
// in its own file and inside song mode's saved state.

#include "firmware/modes/model/song/ASong.h"

#include "base/errors/AXmlException.h"
#include "base/xml/LocalFileMng.h"
#include "base/xml/XmlFile.h"
#include "base/xml/XmlUtil.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <tinyxml.h>

#include <algorithm>
#include <iostream>
#include <utility>

namespace
{
    // Element names for the song's own fields; the names of the entry fields come from ASong.
    constexpr const char* kWritableName = "writable";
    constexpr const char* kVersionName = "version";
    constexpr const char* kPatternArrayName = "PatternArray";
    constexpr const char* kPresetMapName = "PresetMap";

    using PresetPair = std::pair<std::string, AHardwareFile>;

    // The text of the first child element of that name; false when there is none or it has
    // no text.
    bool ChildText(const TiXmlNode& node, const char* name, std::string& text)
    {
        // Only the first child of that name is read; any later one with the same name is ignored.
        const TiXmlElement* child = node.FirstChildElement(name);
        if (child == nullptr || child->GetText() == nullptr)
            return false;
        text = child->GetText();
        return true;
    }
}

TiXmlNode& operator<<(TiXmlNode& node, const ASong::APatternEntry& entry)
{
    // Each entry writes its repeat count as text, then its pattern file as a child element.
    D2Urod::LocalFileMng::writeXmlString(&node, ASong::kRepeatCountName, std::to_string(entry.GetRepeatCount()));
    XmlUtil::AppendElement(node, ASong::kPatternFileName) << entry.GetPatternFile();
    return node;
}

TiXmlNode& operator>>(TiXmlNode& node, ASong::APatternEntry& entry)
{
    // The pattern file is required, but the repeat count is optional and defaults to 1.
    TiXmlNode* fileNode = node.FirstChild(ASong::kPatternFileName);
    if (fileNode == nullptr)
        throw AXmlException("Missing node reading a pattern file");
    std::string text;
    // Held to what the editor offers: a count below 1 would give the song a negative length.
    int count = 1;
    if (ChildText(node, ASong::kRepeatCountName, text))
        XmlUtil::ParseInt(text.c_str(), count);
    // Example: a stored count of 0 becomes 1, and a count above MaxRepeatCount becomes that
    // maximum.
    entry.SetRepeatCount(std::clamp(count, 1, ASong::MaxRepeatCount()));
    AHardwareFile file;
    *fileNode >> file;
    entry.SetPatternFile(file);
    return node;
}

bool ASong::WriteState(TiXmlElement& element) const
{
    // The version written is kSongFileVersion; Load does not read it back.
    D2Urod::LocalFileMng::writeXmlString(&element, kWritableName, fWritable ? "true" : "false");
    D2Urod::LocalFileMng::writeXmlString(&element, kVersionName, std::to_string(kSongFileVersion));
    bool written = false;
    {
        const std::lock_guard<std::recursive_mutex> lock(fEntryLock);
        // Written under the entry lock, so no other holder of the lock changes the list in the
        // middle of the write; presets are written only if the entries were.
        written = XmlUtil::WriteXmlArray(&element, kPatternArrayName, fEntries, APatternEntry());
    }
    if (written)
        written = XmlUtil::WriteXmlMap(&element, kPresetMapName, fPresets, PresetPair());
    return written;
}

bool ASong::Load(const TiXmlElement* element)
{
    bool ok = element != nullptr;
    // Read into locals first, so a failed read leaves the song's current entries and presets as
    // they were.
    Entries entries;
    std::map<std::string, AHardwareFile> presets;
    if (ok)
        ok = XmlUtil::ReadXmlArray(element, kPatternArrayName, entries, APatternEntry());
    if (ok)
        ok = XmlUtil::ReadXmlMap(element, kPresetMapName, presets, PresetPair()) && presets.count("") == 0;
    // Taken even when the read failed, because the reset below also touches the entries.
    const std::lock_guard<std::recursive_mutex> lock(fEntryLock);
    if (ok)
    {
        std::string text;
        // A missing writable element means writable; when present, only the exact text "true"
        // makes the song writable.
        fWritable = !ChildText(*element, kWritableName, text) || text == "true";
        fEntries.swap(entries);
        fPresets.swap(presets);
    }
    else if (!fEntries.empty())
    {
        // A song that could not be read keeps what it had.
        RememberCurrentValues();
        return false;
    }
    // Reached on success, or on failure when the song had no entries; either way play restarts
    // from the first entry, with its repeat, clock offset, missed tick and cached length all
    // reset.
    AddEndPattern();
    fCurrentEntry = fEntries.begin();
    fCurrentEntry->ResetRepeat();
    fClockAhead = 0;
    fMissedTick = -1;
    fCachedTicks = -1;
    RememberCurrentValues();
    // A failed read of an empty song still answers false after the reset.
    return ok;
}

bool ASong::Load()
{
    TiXmlDocument document;
    std::string error;
    try
    {
        // A failed load and an exception from resolving the path both answer false; the document
        // must also have kRootNodeName as its root.
        if (!XmlFile::Load(fFile.GetAbsolutePathWithoutCreating(), document, error))
            return false;
    }
    catch (const std::exception&)
    {
        return false; // a store that is not mounted
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || root->ValueStr() != kRootNodeName)
        return false;
    return Load(root);
}

bool ASong::Save(bool force)
{
    // force overrides the writable flag but not the factory-store check below.
    if (!fWritable && !force)
        return false;
    // Nothing writes into the factory store.
    if (AHardwareFileManager::IsFactoryFilesystem(fFile.GetFilesystem()))
        return false;
    TiXmlDocument document;
    if (!WriteState(XmlUtil::AppendElement(document, kRootNodeName)))
        return false;
    std::string path;
    std::string error;
    try
    {
        path = fFile.GetAbsolutePath();
    }
    catch (const std::exception& e)
    {
        std::cerr << "Song could not be saved: " << e.what() << std::endl;
        return false;
    }
    if (!XmlFile::Save(path, document, error))
    {
        std::cerr << "Song could not be saved: " << error << std::endl;
        return false;
    }
    // Cleared only after a successful write, so any failure leaves the song dirty.
    fDirty = false;
    return true;
}

void ASong::SetFile(const AHardwareFile& file)
{
    fFile = file;
    // The extension is forced to the song's own: a file given any other extension gets
    // FileExtension() instead.
    if (fFile.GetFileExtension() != FileExtension())
        fFile.SetFileExtension(FileExtension());
}
