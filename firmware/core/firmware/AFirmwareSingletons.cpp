// The firmware's singletons. They are defined apart from the
// firmware object so that the models, readers and settings that read them link without it
// (the object sets them at start-up and clears them at clean-up).

#include "firmware/core/firmware/AFirmware.h"

AHardwareFileManager* AFirmware::fHardwareFileManagerSingleton = nullptr;
ASystemSettings* AFirmware::fSystemSettingsSingleton = nullptr;
ABeatClock* AFirmware::fBeatClockSingleton = nullptr;
AImageManager* AFirmware::fImageManagerSingleton = nullptr;
ALedManager* AFirmware::fLedManagerSingleton = nullptr;
AMidiInput* AFirmware::fMidiInputSingleton = nullptr;
AMidiOutput* AFirmware::fMidiOutputSingleton = nullptr;
AUndoManager* AFirmware::fUndoManagerSingleton = nullptr;
