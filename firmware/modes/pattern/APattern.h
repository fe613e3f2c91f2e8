#pragma once

#include "base/files/AHardwareFile.h"

class ADrumkit;

// A pattern of sixteen tracks. So far what other modes hand to pattern mode: the pattern's
// file, whether it may be saved over that file, and the kit each track plays; the tracks'
// events, playback and the pattern file join this class.
class APattern
{
public:
    static constexpr int kNumTracks = 16;

    // A pattern for the file, not yet loaded, with no kits.
    explicit APattern(const AHardwareFile& file);
    // Releases the tracks' kits.
    ~APattern();
    APattern(const APattern&) = delete;
    APattern& operator=(const APattern&) = delete;

    const AHardwareFile& Name() const { return fFile; }
    bool Writable() const { return fWritable; }
    // Marks the pattern changed.
    void SetWritable(bool writable);
    // Reads the pattern's file once.
    void Load();
    bool Loaded() const { return fLoaded; }
    bool IsDirty() const { return fDirty; }

    // The track plays that very kit object (a reference of its own; null: no kit); marks the
    // pattern changed and answers true. A track outside 0 to 15 throws AImplementationException
    // ("APattern. Invalid track index.").
    bool AssignKitToTrack(ADrumkit* kit, int track);
    // A counted reference to the track's kit for the caller, or null.
    ADrumkit* KitForTrack(int track) const;

private:
    static void ValidateTrack(int track);

    AHardwareFile fFile;
    bool fWritable = true;
    bool fLoaded = false;
    bool fDirty = false;
    ADrumkit* fKits[kNumTracks] = {};
};
