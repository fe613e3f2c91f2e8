#pragma once

#include "engine/core/engine/Object.h"
#include "base/files/AFilesystem.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <string>

class TiXmlNode;

namespace D2Urod
{
    class InstrumentList;
    class Pattern;
    class Sample;
    class Song;

    // Reads the engine's own song files (XML, root "song") into a Song with its
    // instruments, layers, samples, patterns, notes and pattern sequence.
    //
    // Sample paths in the file are relative to a store: single-sample instruments look in
    // the user store (under "drumkits/<kit>/" when the instrument names its kit, else under
    // "samples/"), layers under "samples/" of the factory store. A path that is absolute or
    // climbs out with ".." is refused; its instrument is muted like one whose sample is
    // missing.
    //
    // Numbers are checked before they become frames or lengths, each refusal reported on
    // standard error: a frame value that is not a finite number within the unsigned range is
    // ignored, a pattern size outside 0 .. Pattern::kMaxLength reads as no size, and a float
    // that is not a finite number reads as its default.
    class SongReader : public Object
    {
    public:
        // Without stores: songs are read, their samples are not (their instruments are
        // muted). The file manager's user and factory stores take their place once the
        // firmware offers its file manager.
        SongReader();
        SongReader(const AFilesystem& userStore, const AFilesystem& factoryStore);
        ~SongReader() override;

        // The song of the file (the caller owns it), or null when the file cannot be read,
        // does not parse (reported on standard error), has no "song" element or lacks its
        // "instrumentList".
        Song* readSong(const std::string& filename);
        // The same for the text of a song file held in memory; `filename` names it in
        // messages and becomes the song's file name.
        Song* parseSong(const char* data, std::size_t size, const std::string& filename);

        // A new pattern from a "pattern" element, its notes bound to the list's instruments
        // by id; never null.
        Pattern* getPattern(const TiXmlNode* patternNode, InstrumentList* instrumentList);

        // The "version" text of the last file read.
        const std::string& get_version() const { return m_sSongVersion; }

        // `relativePath` made relative to its store's root: separators collapsed, "."
        // dropped. False for an empty path, an absolute one or one with a ".." part.
        static bool ResolveStorePath(const std::string& relativePath, std::string& resolved);

    private:
        // The sample at `relativePath` in `store`, or empty when the path is refused or the
        // file is missing or unreadable.
        boost::shared_ptr<Sample> LoadSample(const AFilesystem& store, const std::string& relativePath) const;

        std::string m_sSongVersion;
        // The file being read, for messages.
        std::string m_sFilename;
        AFilesystem m_userStore;
        AFilesystem m_factoryStore;
    };
}
