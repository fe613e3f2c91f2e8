#pragma once

#include "base/files/AHardwareFile.h"
#include "firmware/modes/model/song/ASong.h"

#include <map>
#include <memory>
#include <vector>

class APattern;

// Loads the patterns of a song's entries for playback. Each distinct pattern file is read once
// and each distinct kit once, with the samples of every note the song's patterns play on it,
// however many entries name them: the entries of one file share the one pattern read, and so
// its kits. One wait screen ("Loading samples...") stands for the whole read, so the work and
// the memory grow with the distinct files, nothing more.
//
// Firmware thread. Read touches no entry, so it may run while the song plays; Give then hands
// a pattern to an entry (under the song's entry lock while the song may play), which counts as
// loaded only from that moment.
class ASongLoader
{
public:
    // What was read from the stores.
    struct Reads
    {
        long patterns = 0;
        long kits = 0;
    };

    ASongLoader();
    ~ASongLoader();
    ASongLoader(const ASongLoader&) = delete;
    ASongLoader& operator=(const ASongLoader&) = delete;

    // Reads each distinct pattern file of the list once, then each kit their tracks with notes
    // play once, behind one wait screen.
    void Read(const std::vector<AHardwareFile>& files);
    // Gives the entry its file's pattern as read, shared with the other entries given it;
    // false when that file was not in the list (the entry stays as it was) or could not be
    // read (the entry is marked unreadable).
    bool Give(ASong::APatternEntry& entry) const;

    // All reads of every loader since the program started.
    static Reads Total();

private:
    // By file; null for a file that could not be read.
    std::map<AHardwareFile, std::shared_ptr<APattern>> fPatterns;
};
