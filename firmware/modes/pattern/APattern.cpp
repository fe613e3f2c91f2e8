/*
 * Holds a pattern's file, its writable, loaded and changed flags, and one kit pointer per track.
 * Each non-null kit slot owns one reference: AssignKitToTrack takes it, and a later assignment or
 * the destructor releases it.
 */
#include "firmware/modes/pattern/APattern.h"

#include "base/errors/AImplementationException.h"
#include "firmware/modes/kit/ADrumkit.h"

APattern::APattern(const AHardwareFile& file) : fFile(file)
{
}

APattern::~APattern()
{
    for (ADrumkit*& kit : fKits)
    {
        if (kit != nullptr)
            kit->ReleaseRef();
        kit = nullptr;
    }
}

void APattern::SetWritable(bool writable)
{
    fWritable = writable;
    // The pattern is marked changed even when the flag keeps its value.
    fDirty = true;
}

void APattern::Load()
{
    fLoaded = true;
}

void APattern::ValidateTrack(int track)
{
    if (track < 0 || track >= kNumTracks)
        throw AImplementationException("APattern. Invalid track index.");
}

bool APattern::AssignKitToTrack(ADrumkit* kit, int track)
{
    ValidateTrack(track);
    // The new kit gains its reference before the old one loses its own, so assigning a track the
    // kit it already has never lets the count reach zero in between.
    if (kit != nullptr)
        kit->AddRef();
    if (fKits[track] != nullptr)
        fKits[track]->ReleaseRef();
    fKits[track] = kit;
    fDirty = true;
    return true;
}

ADrumkit* APattern::KitForTrack(int track) const
{
    ValidateTrack(track);
    ADrumkit* kit = fKits[track];
    if (kit != nullptr)
        kit->AddRef();
    return kit;
}
