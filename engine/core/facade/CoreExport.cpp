/*
 * Forwards the export calls to the engine. Preparing and starting an export need a live engine,
 * while stopping an export or counting its frames give false or 0 after CleanUp.
 */
#include "engine/core/facade/Core.h"

#include "engine/core/facade/CoreAccess.h"
#include "engine/core/engine/Vozozuzu.h"

#include <climits>

namespace Core
{
bool PrepareExport(const std::string& path, unsigned long length, bool realtime, int inputConfiguration,
                   int bitDepth)
{
    // Lengths are clamped to INT_MAX, so 3000000000 becomes 2147483647. The engine takes the
    // negation of realtime as its flag.
    const int frames = length > static_cast<unsigned long>(INT_MAX) ? INT_MAX : static_cast<int>(length);
    return GetEngine()->initExportSong(path, frames, !realtime, inputConfiguration, bitDepth);
}

void BeginExport()
{
    GetEngine()->startExportSong();
}

bool TerminateExport()
{
    D2Urod::Vozozuzu* engine = EngineUnlessCleanedUp();
    return engine != nullptr && engine->stopExportSong();
}

int GetExportFrameCount()
{
    D2Urod::Vozozuzu* engine = EngineUnlessCleanedUp();
    return engine != nullptr ? engine->GetExportFrameCount() : 0;
}
}
