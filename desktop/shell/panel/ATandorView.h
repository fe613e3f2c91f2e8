#pragma once

#include "firmware/core/events/AFirmwareEvent.h"
#include "base/messages/AListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <bitset>
#include <list>
#include <memory>
#include <string>
#include <vector>

class AAboutBox;
class ABankView;
class AFunctionView;
class AGlossyOverlayComponent;
class AHoldButton;
class AMixView;
class AModSliderLookAndFeel;
class AMultiRootFileTreeView;
class AMuteSoloView;
class APad;
class ARelativeSlider;
class ARollButton;
class ASimLCD;
class AStereoLevelMeter;
class ATandorBackground;
class ATextButton;
class ATransportView;
class AVolumeSliderLookAndFeel;

// The device's front panel on the desktop: the content of the main window. It builds every
// panel control, lays them out at fixed places over the skin, turns clicks, keys, sliders and
// menu commands into firmware events, follows the firmware's broadcasts and keeps the file tree
// in step with the current mode.
class ATandorView : public juce::Component,
                    public juce::ApplicationCommandTarget,
                    public juce::DragAndDropContainer,
                    public AListener,
                    public juce::ChangeBroadcaster,
                    public juce::ChangeListener,
                    public juce::Slider::Listener,
                    public juce::Button::Listener,
                    public juce::Timer
{
public:
    explicit ATandorView(juce::DocumentWindow* window);
    ~ATandorView() override;

    // ---- Component ----
    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    bool keyStateChanged(bool isKeyDown) override;
    // Tab and Shift+Tab are the firmware's cursor keys (the LCD passes them on): used here, so
    // they never move the keyboard focus off the panel and the arrow keys stay the data keys.
    bool keyPressed(const juce::KeyPress& key) override;
    void modifierKeysChanged(const juce::ModifierKeys& modifiers) override;
    void resized() override;

    // ---- Commands ----
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform(const InvocationInfo& info) override;

    // ---- Listeners ----
    void ListenerMessage(const MessageInfo& info) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void buttonStateChanged(juce::Button* button) override;
    void buttonClicked(juce::Button* button) override;
    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;
    void timerCallback() override;

    // ---- Operations ----
    void ShowAboutPage();
    void UpdateModeIcons(int mode);
    void RepaintLcd();
    void SetMasterVolumeSliderValue(float fraction);
    void SetPitchBendSliderValue(float fraction);
    void SetModulationSliderValue(float fraction);
    void AddSliderListener(juce::Slider::Listener* listener);
    void RemoveSliderListener(juce::Slider::Listener* listener);
    // The current skin's pack and mode names.
    void PlazmMode(std::string& pack, std::string& mode);
    void SetPlazmMode(const std::string& pack, const std::string& mode);

    // ---- Events ----
    void SendFirmwareEvent(FirmwareEventType type, const void* data, FirmwareEventModifiers modifiers);
    void SendRealtimeFirmwareEvent(FirmwareEventType type, const void* data, FirmwareEventModifiers modifiers);
    FirmwareEventModifiers CalculatePadModifiers() const;
    void StartKitMode();
    void StartInstrumentMode();
    void StartEffectsMode(const char* busName);
    void SendCursorEvent(float value);
    void SendDataEvent(int step);

    // ---- File tree ----
    void UpdateFileTree();
    void BrowseAll(const juce::String& folder, const juce::String& rootTitle, const juce::String& wildcard,
                   const juce::String& modeLabel);
    void BrowseSongs();
    void BrowsePatterns();
    void BrowseKits();
    void BrowseInstruments();
    void BrowseKitsAndInstruments();
    void BrowseSounds();
    void BrowseEffectPresets(const char* bus);

    // The master-volume mapping: slider position (0 to 138) to the stored gain (whole dB).
    static float MasterGainForSliderValue(double value);
    // And back: the slider position of a gain, 100 x g^0.227868.
    static double SliderValueForMasterGain(float gain);
    // The dB readout above the master-volume slider for a gain.
    static juce::String MasterVolumeText(float gain);

    // ---- Controls (for the window and tests) ----
    APad* Pad(int index) const { return fPads[index]; }
    ATextButton* TextButton(const char* ledName) const;
    juce::Slider* MasterVolumeSlider() const { return fMasterVolumeSlider; }
    juce::Slider* PitchSlider() const { return fPitchSlider; }
    juce::Slider* ModSlider() const { return fModSlider; }
    ARelativeSlider* DataDial() const { return fDataDial; }
    juce::Slider* CursorDial() const { return fCursorDial; }
    AStereoLevelMeter* LevelMeter() const { return fLevelMeter; }
    ASimLCD* Lcd() const { return fLcd; }
    AMultiRootFileTreeView* FileTree() const { return fFileTree; }
    ATandorBackground* Background() const { return fBackground; }
    ARollButton* RollButton() const { return fRollButton; }
    AHoldButton* HoldButton() const { return fHoldButton; }
    juce::Label* LeftPeakLabel() const { return fLeftPeakLabel; }
    juce::Label* RightPeakLabel() const { return fRightPeakLabel; }

private:
    void PadPress(int pad, bool fromKeyPress);
    void PadRelease(int pad);
    // Sends a pad's record to the realtime path and a copy to the firmware's queue; false when
    // no record could be made (nothing is sent then).
    bool SendPadEvent(FirmwareEventType type, int pad, int velocity, FirmwareEventModifiers modifiers);
    FirmwareEventModifiers PadKeyModifiers() const;
    FirmwareEventModifiers AltEditModifiers() const;
    juce::ImageButton* MakeImageButton(const char* name, const char* label, const char* normal, const char* over,
                                       const char* down);

    // Children, in creation order (back to front).
    ATandorBackground* fBackground = nullptr;
    AMuteSoloView* fMuteSoloView = nullptr;
    juce::Slider* fPitchSlider = nullptr;
    juce::Slider* fModSlider = nullptr;
    juce::Slider* fCursorDial = nullptr;
    ARelativeSlider* fDataDial = nullptr;
    APad* fPads[13] = {};
    ATransportView* fTransportView = nullptr;
    AFunctionView* fFunctionView = nullptr;
    ABankView* fBankView = nullptr;
    juce::ImageButton* fCursorArrowLeft = nullptr;
    juce::ImageButton* fDataArrowLeft = nullptr;
    juce::ImageButton* fCursorArrowRight = nullptr;
    juce::ImageButton* fDataArrowRight = nullptr;
    AMixView* fMixView = nullptr;
    juce::Slider* fMasterVolumeSlider = nullptr;
    ATextButton* fTempoButton = nullptr;
    ATextButton* fSongButton = nullptr;
    ATextButton* fPatternButton = nullptr;
    ATextButton* fKitButton = nullptr;
    ATextButton* fInstrumentButton = nullptr;
    ATextButton* fFreakButton = nullptr;
    ATextButton* fDelayButton = nullptr;
    ATextButton* fReverbButton = nullptr;
    ATextButton* fBangButton = nullptr;
    ATextButton* fPlazmButton = nullptr;
    ATextButton* fSampleButton = nullptr;
    ATextButton* fMixxButton = nullptr;
    ASimLCD* fLcd = nullptr;
    ARollButton* fRollButton = nullptr;
    AHoldButton* fHoldButton = nullptr;
    juce::ImageButton* fEditButton = nullptr;
    juce::ImageButton* fSaveButton = nullptr;
    juce::ImageButton* fExitButton = nullptr;
    juce::ImageButton* fUndoButton = nullptr;
    juce::ImageButton* fInsertCopyButton = nullptr;
    juce::ImageButton* fDeleteButton = nullptr;
    juce::ImageButton* fExportButton = nullptr;
    juce::ImageButton* fSystemButton = nullptr;
    AStereoLevelMeter* fLevelMeter = nullptr;
    // The meter is looked at often while it shows a level and seldom while it is dark; a
    // note played wakes it at once (set while the slow look runs).
    std::atomic<bool> fMeterDark{false};
    juce::Label* fLeftPeakLabel = nullptr;
    juce::Label* fRightPeakLabel = nullptr;
    juce::ImageButton* fLeftPeakButton = nullptr;
    juce::ImageButton* fRightPeakButton = nullptr;
    juce::ImageButton* fInstrumentIcon = nullptr;
    juce::ImageButton* fKitIcon = nullptr;
    juce::ImageButton* fPatternIcon = nullptr;
    juce::ImageButton* fSampleIcon = nullptr;
    juce::ImageButton* fSongIcon = nullptr;
    juce::HyperlinkButton* fStoreLink = nullptr;
    AGlossyOverlayComponent* fGlossyOverlay = nullptr;
    juce::ImageButton* fVolumeButton = nullptr;
    AMultiRootFileTreeView* fFileTree = nullptr;

    std::vector<juce::Component*> fChildren; // every child above, in creation order
    std::unique_ptr<AModSliderLookAndFeel> fPitchLookAndFeel;
    std::unique_ptr<AModSliderLookAndFeel> fModLookAndFeel;
    std::unique_ptr<AVolumeSliderLookAndFeel> fVolumeLookAndFeel;
    std::vector<std::unique_ptr<AAboutBox>> fAboutBoxes;
    std::unique_ptr<juce::LookAndFeel> fAboutLookAndFeel;

    std::list<int> fPressedPads;
    std::bitset<13> fMouseHeldPads;
    std::bitset<13> fKeyHeldPads;
    bool fSuperHeld = false;
};
