/*
 * Answers the engine data folder with the platform's factory data folder.
 */
#include "engine/prefs/DataPath.h"

#include "platform/PlatformPaths.h"

namespace D2Urod
{
std::string DataPath::get_data_path()
{
    return Platform::FactoryDataFolder();
}
}
