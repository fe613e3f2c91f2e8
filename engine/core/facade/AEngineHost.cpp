/*
 * Holds the installed host in an atomic pointer, and Current falls back to a static default host
 * when none is installed. The default host's metronome click file comes from the current file
 * store.
 */
#include "engine/core/facade/AEngineHost.h"

#include "base/files/AFileStore.h"

#include <atomic>

namespace
{
    AEngineHost sDefaultHost;
    std::atomic<AEngineHost*> sHost{nullptr};
}

AEngineHost& AEngineHost::Current()
{
    AEngineHost* host = sHost.load(std::memory_order_acquire);
    return host != nullptr ? *host : sDefaultHost;
}

void AEngineHost::Install(AEngineHost* host)
{
    sHost.store(host, std::memory_order_release);
}

void AEngineHost::Uninstall(AEngineHost* host)
{
    // The exchange happens only while this exact host is installed, so uninstalling a host that
    // has since been replaced leaves the newer one in place.
    sHost.compare_exchange_strong(host, nullptr);
}

bool AEngineHost::MetronomeClickFile(ASampleFile& file) const
{
    const AFileStore* store = AFileStore::Current();
    if (store == nullptr)
        return false;
    file = store->GetMetronomeSampleFile();
    return true;
}
