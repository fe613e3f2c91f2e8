#pragma once

#include "firmware/core/framework/AModeController.h"
#include "firmware/lcd/controls/AScreenControlListener.h"
#include "firmware/core/framework/ASoftKeyLayout.h"
#include "firmware/modes/model/pattern/AMixx.h"
#include "firmware/modes/model/pattern/properties/APatternPropertyHandler.h"
#include "firmware/modes/pattern/screens/AMixxScreen.h"

#include <string>

class APattern;
class APatternModeController;
class ATrackParamMessage;

// Mixx mode: the mixer strip of pattern mode's current track, always pattern mode's child. Its
// screen shows the track's strip; the soft keys page through the pattern's eight Mixx
// properties, the data wheel edits the selected one or, with the track number selected, picks
// the track; the track buttons pick the track; a drag on a control edits its property; the
// track-parameter events set any track's value from outside. Every edit goes through the
// pattern's Mixx property handlers, which keep the ranges. Kit and song requests go on to pattern
// mode; it writes its state and closes on the exit or Mixx key.
// Drags on its controls arrive on the GUI thread; everything else runs on the firmware thread.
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

    typedef ASoftKeyLayout<APatternPropertyHandler, 4> Layout;

    APatternModeController* PatternMode() const { return fPatternMode; }
    void CurrentTrackChanged();
    AMixxScreen& Screen() { return fScreen; }
    int CurrentPage() const { return fCurrentPage; }
    unsigned long PageCount() const { return fLayout.PageCount(); }
    // The handler of the selected soft key; null with the track number selected.
    const APatternPropertyHandler* SelectedPropertyHandler() const;
    // The track the strip shown belongs to, 0 to 15.
    int TrackIndex() const;

private:
    void LayoutPages();
    bool DisplaySelectedTrackInfo();
    void ShowPage(int page);
    void NextPage();
    void PreviousPage();
    void UpdatePropertyInfo(const APatternPropertyHandler* handler, int slot);
    void UpdateFunctionButtonDial(const APatternPropertyHandler* handler, int slot);
    bool HandleFunctionButtonPress(int key);
    bool SetMixxProperty(const DataInfo* info, bool relative);
    // Consumes and frees the event's message whatever happens.
    bool HandleTrackParamEvent(const AFirmwareEvent& event);
    bool HandleTrackParamEvent(const ATrackParamMessage& message, const std::string& name);
    void RefreshTrackParamControl(FirmwareEventType type);
    bool HandleTrackButton(const AFirmwareEvent& event);
    bool HandleExit();
    // The handler a control's identifier string names: a Mixx property's name, or the current
    // name of either track's second filter parameter. Null for none.
    const APatternPropertyHandler* ControlHandler(const std::string& identifier) const;

    // What Mixx mode asks of pattern mode.
    APattern* Pattern() const;
    void SetCurrentTrack(int track);
    AMixx CurrentTrackMixx() const;
    std::string CurrentTrackKitName() const;
    std::string FormattedValue(const APatternPropertyHandler* handler) const;
    void SetPropertyValue(const APatternPropertyHandler* handler, const DataInfo* info, bool relative) const;

    int fSelectedPropertyIndex = -1;
    int fCurrentPage = 0;
    Layout fLayout;
    APatternModeController* fPatternMode;
    AMixxScreen fScreen;
};
