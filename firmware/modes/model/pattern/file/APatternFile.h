#pragma once

#include <string>

class AHardwareFile;
class APattern;
class ATrack;
class AControlEvent;
class ANoteEvent;
class TiXmlDocument;
class TiXmlElement;
namespace tinyxml2
{
    class XMLDocument;
    class XMLElement;
}

// The pattern file (".tnpt", root "Pattern"): the pattern's settings, its sixteen tracks with
// their kit references, strips, notes and controller events; the same tree followed by a
// "KitList" of full kit copies inside the saved state of the pattern and song modes.
// Numbers are written and read in the C locale; every number read is checked before the
// pattern sees it. Runs on the caller's thread; the writer reads each track under its lock.
// A file is printed straight from the pattern and parsed with TinyXML-2 (large patterns are
// saved and opened often); the embedded tree is a TinyXML element. Both read and write alike.
class APatternFile
{
public:
    static const char* RootNodeName() { return "Pattern"; }
    static constexpr int kCurrentVersion = 1;

    // Writes the pattern to the file through a temporary file; false (with a message on
    // standard error) for a null pattern or when the file could not be written.
    static bool SaveToFile(APattern* pattern, const AHardwareFile& file);
    // Empties the tracks, reads the file into the pattern and gives it the file's name. False
    // for a null pattern and for a file that is missing, not XML or holds no "Pattern": the
    // pattern is then left as it was.
    static bool LoadFromFile(APattern* pattern, const AHardwareFile& file);
    // The parsed file and its "Pattern" element; false as LoadFromFile, with what was wrong
    // on standard error.
    static bool ReadDocument(const AHardwareFile& file, tinyxml2::XMLDocument& document,
                             const tinyxml2::XMLElement*& root);
    // The file holds a pattern LoadFromFile can read (what is wrong goes to standard error).
    static bool IsReadable(const AHardwareFile& file);
    // Reads the tree under the element, whatever its name. Always true.
    static bool LoadFromXml(APattern* pattern, const TiXmlElement& element);
    // The same from a file's parsed tree. Always true.
    static bool LoadFromXml(APattern* pattern, const tinyxml2::XMLElement& element);
    // The tree and a "KitList" of the tracks' kits, as children of the element.
    static void WriteState(APattern* pattern, TiXmlElement& element);
    // Gives every track the kit of its "KitList" entry (or none); false without "KitList".
    static bool LoadKitList(APattern* pattern, const TiXmlElement& element);
    // Deletes the pattern's file; a missing file is no error.
    static void RemovePatternFile(const APattern* pattern);

    // The tree alone, as children of the element.
    static void WriteTree(APattern& pattern, TiXmlElement& element);
    static void WriteNoteEvent(TiXmlElement& element, const ANoteEvent& event);
    static void WriteControlEvent(TiXmlElement& element, const AControlEvent& event);
    // False for a note outside 0 to 127, or ticks no pattern has (the event is skipped).
    static bool ReadNoteEvent(const TiXmlElement& element, ANoteEvent& event);
    static bool ReadControlEvent(const TiXmlElement& element, AControlEvent& event);
    // The text a float is written as: at most six significant digits, C locale.
    static std::string FloatText(float value);
};
