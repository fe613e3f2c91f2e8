#pragma once

#include "firmware/core/framework/AModeController.h"
#include "firmware/lcd/controls/AScreenControlListener.h"
#include "firmware/modes/pattern/AMixx.h"
#include "firmware/modes/pattern/screens/AMixxScreen.h"

#include <string>

class APatternModeController;
class ATrackParamMessage;

// Mixx mode: the mixer strip of pattern mode's current track, always pattern mode's child. It
// shows the track's strip on its screen, selects the track number or a soft key, passes kit and
// song requests on to pattern mode, writes its state, and closes on the exit or Mixx key.
// Drags on its controls arrive on the GUI thread; everything else runs on the firmware thread.
//
// Pattern mode does not yet hand out the current track, its strip or the pattern's Mixx
// property handlers: until it does, the strip shown is the default one of track 1, the soft-key
// pages are empty, and drags and track-parameter events find no property to change.
class AMixxModeController : public AModeController, public AScreenControlListener
{
public:
    // Widget identifiers of the screen's track number and controls.
    enum Identifier : int32_t
    {
        kTrackNumberIdentifier = -1,
        kPanIdentifier = -2,
        kLevelIdentifier = -3,
        kFreakIdentifier = -4,
        kDelayIdentifier = -5,
        kVerbIdentifier = -6,
        kFilterParamOneIdentifier = -7,
        kFilterParamTwoIdentifier = -8
    };

    // With the topmost pattern mode, or null when the topmost mode is not pattern mode.
    explicit AMixxModeController(APatternModeController* pattern);
    ~AMixxModeController() override;

    void Activate() override;
    bool HandleRealtimeEvent(const AFirmwareEvent& event) override;
    void WriteState(TiXmlElement& element) override;
    // The framework's children, pattern mode's, and Mixx (asking for Mixx inside Mixx).
    bool WantsChildMode(MajorMode mode) override;
    bool ActivateExportChild(AModeController* child) override;
    bool ActivateKitChild(AModeController* child) override;
    bool ActivateMixxChild(AModeController* child) override;
    bool ActivateSongChild(AModeController* child) override;
    bool HandleDeactivate(bool force) override;
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    void UpdateImpl(ADisplay& display) override;
    bool SelectPagePropertyAtIndex(int index) override;
    int MinPropertyIndex() const override;
    int SelectedPropertyIndex() const override;
    bool SetSelectedProperty(const DataInfo* info, bool relative, bool rotation) override;
    using AModeController::ScaleDataStepEventInfo;
    void ScaleDataStepEventInfo(DataInfo* info, uint32_t modifiers, uint32_t when, bool& relative) override;
    // A drag on one of the screen's controls (GUI thread).
    void ScreenControlChanged(float value, float delta, std::string identifier) override;

    APatternModeController* PatternMode() const { return fPatternMode; }
    void CurrentTrackChanged();
    AMixxScreen& Screen() { return fScreen; }
    int CurrentPage() const { return fCurrentPage; }

private:
    bool DisplaySelectedTrackInfo();
    std::string CurrentTrackKitName() const;
    bool HandleFunctionButtonPress(int key);
    // Consumes and frees the event's message whatever happens.
    bool HandleTrackParamEvent(const AFirmwareEvent& event);
    bool HandleExit();

    int fSelectedPropertyIndex = -1;
    int fCurrentPage = 0;
    APatternModeController* fPatternMode;
    AMixxScreen fScreen;
};
