#pragma once

#include "base/files/AFilesystem.h"
#include "base/files/AHardwareFile.h"

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

// Everything the desktop shell asks of the firmware's start-up, modes, settings, stores and
// engine levels, in one place. Each call forwards to the subsystem that owns the service. Where
// that service does not exist (before the firmware's start-up, in tests, or a setting the
// system settings do not keep yet: the skin choice and the skipped versions), the call keeps
// the device's plain defaults itself: unity master volume, the factory and user stores.
class AFirmwareLink
{
public:
    // ---- Start-up and shut-down (application object) ----
    // Leaves plug-in mode, then initialises the firmware; false when it failed.
    static bool Initialize();
    static void StartInitialMode();
    static std::vector<std::string> InitializationErrors();
    // Asks the firmware to shut down; it quits the application when done. Safe when the
    // firmware never came up: the application then quits at once.
    static void Shutdown();
    static void CleanUp();

    // ---- Modes ----
    // The major mode of the topmost mode controller; 16 when there is none.
    static int Mode();
    // The topmost handler is a mode controller that is editing.
    static bool Editing();
    // The topmost mode controller is editing.
    static bool TopmostControllerEditing();
    static bool ModeIsActive(int majorMode);

    // ---- The LCD frame buffer ----
    // The display image with the frame-buffer lock taken, or null (no lock) without a display.
    static juce::Image* LockFrameBuffer();
    // The top screen draws itself into the display image (caller holds the frame-buffer lock).
    static void UpdateFrameBuffer();
    static void UnlockFrameBuffer();

    // ---- System settings ----
    static bool HasSystemSettings();
    static float MasterVolume();
    static void SetMasterVolume(float gain);
    static void PlazmMode(std::string& pack, std::string& mode);
    static void SetPlazmMode(const std::string& pack, const std::string& mode);
    static bool ShouldIgnoreVersion(const std::string& version);
    static void AddVersionToIgnore(const std::string& version);
    static bool IsPlugInMode();
    // The start-up check for a newer version: on unless the desktop settings ("CheckForUpdates")
    // or the environment (TANDOR_NO_UPDATE_CHECK, set in every test) switch it off.
    static bool UpdateCheckEnabled();

    // ---- Stores ----
    // Every registered store, ordered by identifier.
    static std::vector<AFilesystem> AllFilesystems();
    // The file on the first store whose mount path begins the path; the empty file otherwise.
    static AHardwareFile ConvertPathToAHardwareFile(const std::string& absolutePath);
    // Every file under the folder (beginning "/") of every store whose lower-cased extension
    // is one of the comma- or semicolon-separated extensions (whole extensions), depth first.
    static std::vector<AHardwareFile> FilesInAllStores(const std::string& folder, const std::string& extensions);

    // ---- Engine levels (linear, 0 for silence) ----
    static float PeakL();
    static float PeakR();
    static float RmsL();
    static float RmsR();

    // The engine's transport is playing.
    static bool EngineIsPlaying();

    // ---- Effect buses ----
    static bool IsBusEnabled(const char* busName);
};
