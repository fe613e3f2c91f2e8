// The pattern file reader: the tree of a pattern file (as the file route parses it) and of an
// embedded pattern with its kit list. Whatever the file holds, the pattern keeps its limits (resolution, tempo, bar
// lengths, quantize, filter modes, notes) and plays a few stretches without fault.

#include "FuzzSupport.h"

#include "base/xml/XmlFile.h"
#include "firmware/modes/model/pattern/file/APatternFile.h"
#include "firmware/modes/model/pattern/APattern.h"

#include <tinyxml.h>
#include <tinyxml2.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
    void Check(APattern& pattern)
    {
        if (pattern.Ppq() < 16 || !(pattern.Tempo() > 0.0f) || pattern.Tempo() > 240.0f ||
            pattern.GetQueueingInterval() < 1)
            __builtin_trap();
        for (int track = 0; track < APattern::kNumTracks; ++track)
        {
            const ATrack& t = pattern.Track(track);
            if (t.BarLength() < 1 || t.BarLength() > 200 || t.Quantization() < 0 || t.Quantization() > 8 ||
                pattern.MixxFilterMode(track) < 0 || pattern.MixxFilterMode(track) > 7 || t.TickLength() < 1)
                __builtin_trap();
            for (auto it = t.StartNoteEvent(); it != t.EndNoteEvent(); ++it)
                if (it->fOn.fNote > 127)
                    __builtin_trap();
        }
        for (ATrack* track = pattern.TracksBegin(); track != pattern.TracksEnd(); ++track)
        {
            track->QuantizeNotes();
            track->LastPitchBendValue(1000);
            track->DeleteNoteEventRange(36, 0, 500);
        }
        pattern.LengthInBars(false);
        pattern.LengthInTicks(false);
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    tinyxml2::XMLDocument file(true, tinyxml2::COLLAPSE_WHITESPACE);
    if (XmlFile::Parse(reinterpret_cast<const char*>(data), size, file, error))
    {
        if (const tinyxml2::XMLElement* root = file.FirstChildElement(APatternFile::RootNodeName()))
        {
            APattern pattern;
            APatternFile::LoadFromXml(&pattern, *root);
            Check(pattern);
        }
    }

    TiXmlDocument document;
    if (!XmlFile::Parse(reinterpret_cast<const char*>(data), size, document, error))
        return 0;
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr)
        return 0;
    APattern pattern;
    APatternFile::LoadFromXml(&pattern, *root);
    APatternFile::LoadKitList(&pattern, *root);
    Check(pattern);
    return 0;
}
