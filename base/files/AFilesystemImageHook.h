#pragma once

class AFilesystem;

// A store's icon is drawn by the firmware's LCD side. It installs its builder here when it is
// linked in, so that AFilesystem's three-text constructor can build the icon at once; without
// one the icon is built on the first LocationImage. Any thread.
using AFilesystemImageBuilder = void (*)(const AFilesystem&);
void InstallFilesystemImageBuilder(AFilesystemImageBuilder builder);
