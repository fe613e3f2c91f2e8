#pragma once

#include "firmware/core/framework/AModeController.h"
#include "firmware/lcd/controls/AScreenControlListener.h"
#include "firmware/core/events/APortTimeClient.h"
#include "firmware/modes/system/AVolumeScreen.h"

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class AVolumeProperty;

// Volume mode: the "Edit Volumes" overlay over the topmost mode, always its child. Three rows
// of the input levels (gain, configuration, pan, the three sends) scroll under a fixed
// selection; the data controls and gauge drags change the selected setting at once; a stereo
// meter shows the master output ten times a second. F1 and F2 move the selection, F4 and the
// exit key leave. Events it does not use go on to the modes beneath.
//
// Threads. Everything runs on the firmware thread but two callbacks: the port timer's
// PortTimerFired, which only stores the levels and posts a Redraw, and the gauges'
// ScreenControlChanged on the GUI thread, which only queues the drag and posts a Redraw; the
// Redraw brings both to the screen on the firmware thread. The destructor leaves the port
// timer, waiting for a running callback, before anything else goes.
class AVolumeModeController : public AModeController, public APortTimeClient, public AScreenControlListener
{
public:
    enum VolumeConfiguration
    {
        kOutputConfiguration = 0,
        kInputConfiguration = 1
    };

    struct MeterConfig
    {
        const char* label;
        float lowest;
        float highest;
    };
    static const MeterConfig kMeterConfigs[2];

    // The master output's levels, linear.
    struct MeterLevels
    {
        float leftLevel;
        float rightLevel;
        float leftPeak;
        float rightPeak;
    };
    typedef MeterLevels (*MeterReader)();
    // Where the meter reads its levels; null puts the engine's master meters back.
    static void SetMeterReader(MeterReader reader);

    // Built with the topmost mode controller; starts the meter's 100 ms timer.
    explicit AVolumeModeController(AModeController* parent);
    ~AVolumeModeController() override;

    void Activate() override;
    bool HandleDeactivate(bool force) override;
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    void UpdateImpl(ADisplay& display) override;
    bool SelectPagePropertyAtIndex(int index) override;
    // -3: the top row.
    int MinPropertyIndex() const override;
    int SelectedPropertyIndex() const override;
    bool SetSelectedProperty(const DataInfo* info, bool relative, bool rotation) override;
    void ScaleDataStepEventInfo(DataInfo* info, uint32_t modifiers, uint32_t when, bool& relative) override;
    using AModeController::ScaleDataStepEventInfo;
    // The overlay opens nothing on top of itself.
    bool WantsChildMode(MajorMode mode) override;

    // Port-timer thread: reads the levels and posts a Redraw.
    void PortTimerFired(int time) override;
    // GUI thread: a row's gauge was dragged by `delta` of its range.
    void ScreenControlChanged(float value, float delta, std::string identifier) override;

    void ConfigureFor(VolumeConfiguration configuration);
    // The exit key and F4: the parent closes this mode.
    void HandleExit();

    const AVolumeScreen& Screen() const { return fScreen; }
    int FirstProperty() const { return fFirstProperty; }
    VolumeConfiguration Configuration() const { return fConfiguration; }
    // The selected row's property, or null.
    const AVolumeProperty* SelectedPropertyHandler() const;

private:
    const AVolumeProperty* const* Table() const;
    int TableSize() const;
    void HandleFunctionButtonPress(int key);
    void UpdatePageProperties();
    void DisplayPropertyValue(const AVolumeProperty& property);
    // Firmware thread: the queued drags and the last levels.
    void ApplyControlChanges();
    void ApplyMeterLevels();

    int fSelectedPropertyIndex = -3;
    int fFirstProperty = 0;
    AVolumeScreen fScreen;
    VolumeConfiguration fConfiguration = kInputConfiguration;
    bool fTimerRunning = false;

    std::atomic<float> fLevels[4] = {{0.0f}, {0.0f}, {0.0f}, {0.0f}};
    std::atomic<bool> fLevelsRead{false};
    std::mutex fDragLock;
    std::vector<std::pair<std::string, float>> fDrags; // guarded by fDragLock
};
