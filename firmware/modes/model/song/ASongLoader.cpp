/*
 * Reads a song's pattern files into a map keyed by file, loads all their kits in one batch, and
 * then hands each entry its shared pattern on request. Give only finds files that Read has put in
 * the map, so Read comes first. Process-wide atomic counters record the pattern and kit reads of
 * every loader, and Total reports them.
 */
#include "firmware/modes/model/song/ASongLoader.h"

#include "base/messages/ABroadcaster.h"
#include "base/messages/AEnvelope.h"
#include "firmware/core/events/AFirmwareEvent.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/modes/model/pattern/APattern.h"

#include <atomic>

namespace
{
    // Counted across every loader and read by Total.
    std::atomic<long> gPatternReads{0};
    std::atomic<long> gKitReads{0};
}

ASongLoader::ASongLoader() = default;

// The loader's shares of the patterns go; the entries given them keep theirs.
ASongLoader::~ASongLoader() = default;

void ASongLoader::Read(const std::vector<AHardwareFile>& files)
{
    if (files.empty())
        return;
    AFirmwareServices::Wait("Loading samples...", KitDataLoadComplete);
    const AEnvelope envelope;
    ABroadcaster::BroadcastMessage(kMsgBusyBegin, envelope);
    for (const AHardwareFile& file : files)
    {
        // A file already in the map, whether it was read or failed, is not read again, so a second
        // Read only adds new files.
        if (fPatterns.count(file) != 0)
            continue;
        auto pattern = std::make_shared<APattern>();
        pattern->SetLive(false);
        ++gPatternReads;
        // A failed read stays in the map as null, so Give can mark the entries that name it as
        // unreadable.
        if (!pattern->Load(file))
            pattern.reset();
        fPatterns.emplace(file, std::move(pattern));
    }
    std::vector<APattern*> read;
    for (auto& named : fPatterns)
    {
        if (named.second)
            read.push_back(named.second.get());
    }
    // Kits are loaded for every read pattern in the map, including those added by earlier Read
    // calls.
    gKitReads += APattern::LoadSharedKits(read);
    ABroadcaster::BroadcastMessage(kMsgBusyEnd, envelope);
    AFirmwareServices::Post(AFirmwareEvent(KitDataLoadComplete, nullptr, 0, nullptr, kNoModifiers));
}

bool ASongLoader::Give(ASong::APatternEntry& entry) const
{
    const auto named = fPatterns.find(entry.GetPatternFile());
    if (named == fPatterns.end())
        return false;
    if (!named->second)
    {
        entry.MarkUnreadable();
        return false;
    }
    entry.SetLoadedPattern(named->second);
    return true;
}

ASongLoader::Reads ASongLoader::Total()
{
    Reads reads;
    reads.patterns = gPatternReads.load();
    reads.kits = gKitReads.load();
    return reads;
}
