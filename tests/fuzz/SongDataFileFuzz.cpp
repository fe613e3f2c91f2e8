// The song file reader: a "SongData" element of a song file or of song mode's saved state.
// Whatever the file holds, the song keeps its end entry as its last entry and a current entry,
// and positioning, lengths and writing it back work without fault.

#include "FuzzSupport.h"

#include "base/xml/XmlFile.h"
#include "firmware/modes/model/song/ASong.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TiXmlDocument document;
    std::string error;
    if (!XmlFile::Parse(reinterpret_cast<const char*>(data), size, document, error))
        return 0;
    ASong song(document.RootElement());
    const int count = song.GetPatternCount();
    if (count < 1 || song.GetCurrentPattern() == nullptr || !song.GetPatternByIndex(count - 1)->IsEndEntry())
        __builtin_trap();
    for (int i = 0; i < count; ++i)
        song.GetPatternByIndex(i)->GetRepeatCount();
    song.LengthInTicks(false);
    song.SetPatternByIndex(count - 1);
    song.GetPatternByOffset(-count);
    TiXmlElement element(ASong::RootNodeName());
    song.WriteState(element);
    ASong back(&element);
    if (song.Valid() && back.GetPatternCount() != count)
        __builtin_trap();
    return 0;
}
