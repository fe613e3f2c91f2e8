/*
 * Builds the whole simulated panel (pads, keys, dials, sliders, meter, file tree and LCD) and
 * places it at fixed pixel positions over the background skin. It turns clicks, slider moves and
 * application commands into firmware events, either queued with AddEvent or handled at once
 * through HandleRealtimeEvent. Broadcasts from other threads are moved to the GUI thread by the
 * view's own change message (mode and filesystem changes refresh the mode icons and file tree) or
 * by callAsync guarded with a SafePointer (volume, meter wake-up). A timer drives the level meter
 * and slows while it is dark. Children are owned as raw pointers in fChildren and deleted in the
 * destructor; the file tree is deleted there separately.
 */
#include "desktop/shell/panel/ATandorView.h"
#include "desktop/settings/ASystemSettingsWindow.h"

#include "desktop/shell/app/AAboutBox.h"
#include "desktop/shell/panel/ABankView.h"
#include "desktop/shell/app/AFirmwareLink.h"
#include "desktop/shell/panel/AFunctionView.h"
#include "desktop/shell/panel/AGlossyOverlayComponent.h"
#include "desktop/shell/keys/AHoldButton.h"
#include "desktop/shell/panel/AMixView.h"
#include "desktop/shell/keys/AModSliderLookAndFeel.h"
#include "desktop/shell/library/AMultiRootFileTreeView.h"
#include "desktop/shell/panel/AMuteSoloView.h"
#include "desktop/shell/keys/APad.h"
#include "desktop/shell/panel/APanelImages.h"
#include "desktop/shell/keys/APlainFallbackImageButton.h"
#include "desktop/shell/keys/ARelativeSlider.h"
#include "desktop/shell/keys/ARollButton.h"
#include "desktop/shell/panel/ASimLCD.h"
#include "desktop/shell/panel/AStereoLevelMeter.h"
#include "desktop/shell/panel/ATandorBackground.h"
#include "desktop/shell/keys/ATextButton.h"
#include "desktop/shell/panel/ATransportView.h"
#include "desktop/shell/keys/AVolumeSliderLookAndFeel.h"
#include "firmware/lcd/screens/About.h"
#include "base/errors/AAllocationException.h"
#include "base/messages/ABroadcaster.h"
#include "firmware/core/firmware/AFirmware.h"
#include "base/messages/AFloatMessage.h"
#include "base/errors/AImplementationException.h"
#include "base/messages/APlazmModeMessage.h"
#include "firmware/core/events/HostKeyModifiers.h"
#include "base/util/Utility.h"
#include "desktop/shell/panel/TandorCommandId.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace
{
    // The meter's looks: as often as the eye follows a moving level, and while it is dark
    // often enough to notice a sound that starts without a note (the input, say).
    constexpr int kMeterMovingMs = 50;
    // The timer period while every segment of the meter is unlit; it switches back to the 50 ms
    // moving period as soon as the meter shows a level.
    constexpr int kMeterDarkMs = 250;

    // Index i labels pad i: one octave from C up to the next C, thirteen pads.
    const char* const kPadLabels[13] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", "C"};
    // Character i is the computer key that holds pad i, read by keyStateChanged; its length must
    // stay 13 to match the pads.
    const char* const kPadKeys = "awsedftgyhujk";

    // The bus names serve as event data for EffectMode, as the LED names of the four effect keys,
    // and as folder names under /effects/. As string literals they outlive any queued event that
    // points at them.
    const char* const kDelayBus = "delay";
    const char* const kReverbBus = "reverb";
    const char* const kFreakBus = "freak";
    const char* const kCompEqBus = "compEq";

    // Major modes of the firmware.
    enum
    {
        // These values are compared with AFirmwareLink::Mode(); kNoMode matches no icon and hides
        // them all.
        kSongMode = 0,
        kPatternMode = 1,
        kMixxMode = 2,
        kKitMode = 3,
        kInstrumentMode = 4,
        kSampleMode = 5,
        kExportMode = 6,
        kSystemMode = 7,
        kDelayBusMode = 11,
        kReverbBusMode = 12,
        kFreakBusMode = 13,
        kCompEqBusMode = 14,
        kNoMode = 16
    };

    // Every sample file the stores hold: WAV and AIFF as well as the factory's own kinds.
    const char* const kSampleWildcards = "*.wav;*.aif;*.aiff;*.tnsp;*.tnsd;*.tnsl";

    // Every command getAllCommands registers besides the two pad ranges; each one has a case in
    // getCommandInfo and perform or lies in the function-button range handled before the switch.
    const int kIds[] = {kCommandPlay, kCommandStop, kCommandRecord, kCommandSeekToBeginning, kCommandSeekBackward,
                        kCommandSeekForward, kCommandPitchBend, kCommandModulate, kCommandFunctionButton,
                        kCommandFunctionButton + 1, kCommandFunctionButton + 2, kCommandFunctionButtonLast, kCommandBankUp,
                        kCommandBankDown, kCommandMute, kCommandSolo, kCommandCursor, kCommandData, kCommandNew,
                        kCommandSave, kCommandRename, kCommandDelete, kCommandEdit, kCommandUndo, kCommandInsertCopy,
                        kCommandSongMode, kCommandPatternMode, kCommandKitMode, kCommandInstrumentMode, kCommandSampleMode,
                        kCommandMixxMode, kCommandKitQuickEdit, kCommandPatternQuickCreate, kCommandSongQuickCreate,
                        kCommandDelayMode, kCommandReverbMode, kCommandCompEqMode, kCommandFreakMode};

    // Allocation failure gives null rather than an exception; pad and velocity are narrowed to 16
    // bits.
    PadInfo* NewPadInfo(int pad, int velocity)
    {
        auto* info = new (std::nothrow) PadInfo;
        if (info != nullptr)
        {
            info->pad = static_cast<uint16_t>(pad);
            info->velocity = static_cast<uint16_t>(velocity);
        }
        return info;
    }

    // Release of a key-invoked pad press, sent a moment later without blocking the GUI thread.
    const int kKeyPadReleaseMs = 100;
}

ATandorView::ATandorView(juce::DocumentWindow*) : juce::Component("Tandor view")
{
    // Everything passed to add is owned through fChildren and deleted by the destructor, so it
    // must never be deleted anywhere else.
    auto add = [this](juce::Component* child) {
        addAndMakeVisible(child);
        fChildren.push_back(child);
    };
    // Each slider made here has no text box and reports its moves to this view through
    // sliderValueChanged.
    auto slider = [&](const char* name, double max, double interval, juce::Slider::SliderStyle style) {
        auto* s = new juce::Slider(name);
        add(s);
        s->setRange(0.0, max, interval);
        s->setSliderStyle(style);
        s->setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
        s->addListener(this);
        return s;
    };

    add(fBackground = new ATandorBackground());
    add(fMuteSoloView = new AMuteSoloView());
    fPitchSlider = slider("pitch slider", 1.0, 0.001, juce::Slider::LinearHorizontal);
    fModSlider = slider("mod slider", 1.0, 0.001, juce::Slider::LinearHorizontal);
    // An interval of about 1/24 gives 24 steps over the full turn the dials are given further
    // down.
    fCursorDial = slider("cursor dial", 1.0, 0.04167, juce::Slider::Rotary);
    // The data dial reports its offset from the last value, which SendDataEvent sends along with
    // the dial value.
    add(fDataDial = new ARelativeSlider("fDataDial"));
    fDataDial->setTooltip("Data");
    fDataDial->setRange(0.0, 1.0, 0.04167);
    fDataDial->setSliderStyle(juce::Slider::Rotary);
    fDataDial->setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    fDataDial->addListener(this);
    for (int i = 0; i < 13; ++i)
    {
        const juce::String led = "pad" + juce::String(i);
        add(fPads[i] = new APad(i, kPadLabels[i], led.toRawUTF8()));
    }
    add(fTransportView = new ATransportView());
    add(fFunctionView = new AFunctionView());
    add(fBankView = new ABankView());
    fCursorArrowLeft = MakeImageButton("cursor arrow left", "<", "arrowLeftUp", "arrowLeftOver", "arrowLeftDown");
    fDataArrowLeft = MakeImageButton("data arrow left", "<", "arrowLeftUp", "arrowLeftOver", "arrowLeftDown");
    fCursorArrowRight = MakeImageButton("cursor arrow right", ">", "arrowRightUp", "arrowRightOver", "arrowRightDown");
    fDataArrowRight = MakeImageButton("data arrow right", ">", "arrowRightUp", "arrowRightOver", "arrowRightDown");
    add(fMixView = new AMixView());
    // The master volume runs over 0 to 138 in whole steps; MasterGainForSliderValue turns the
    // value 100 into unity gain.
    fMasterVolumeSlider = slider("master volume slider", 138.0, 1.0, juce::Slider::LinearVertical);
    add(fTempoButton = new ATextButton("Tempo", "Tempo"));
    add(fSongButton = new ATextButton("Song", "Song"));
    add(fPatternButton = new ATextButton("Pattern", "Pattern"));
    add(fKitButton = new ATextButton("Kit", "Kit"));
    // The second argument is the key's LED name, which TextButton looks up; the instrument key's
    // is "Instrument" and the effect keys use the bus names.
    add(fInstrumentButton = new ATextButton("Inst", "Instrument"));
    add(fFreakButton = new ATextButton("Freak", kFreakBus));
    add(fDelayButton = new ATextButton("Delay", kDelayBus));
    add(fReverbButton = new ATextButton("Reverb", kReverbBus));
    add(fBangButton = new ATextButton("Bang", kCompEqBus));
    add(fPlazmButton = new ATextButton("Plazm", "Plazm"));
    add(fSampleButton = new ATextButton("Sample", "Sample"));
    add(fMixxButton = new ATextButton("Mixx", "Mixx"));
    add(fLcd = new ASimLCD());
    add(fRollButton = new ARollButton());
    add(fHoldButton = new AHoldButton());
    // A null hover picture leaves these keys without a hover image.
    fEditButton = MakeImageButton("edit button", "EDIT", "edit_off", nullptr, "edit_down");
    fSaveButton = MakeImageButton("save button", "SAVE", "save_off", nullptr, "save_down");
    fExitButton = MakeImageButton("exit button", "EXIT", "exit_off", nullptr, "exit_down");
    fUndoButton = MakeImageButton("undo button", "UNDO", "undo_off", nullptr, "undo_down");
    fInsertCopyButton = MakeImageButton("insert/copy button", "INS/COPY", "inscopy_off", nullptr, "inscopy_down");
    fDeleteButton = MakeImageButton("delete button", "DELETE", "delete_off", nullptr, "delete_down");
    fExportButton = MakeImageButton("export button", "EXPORT", "export_off", nullptr, "export_down");
    fSystemButton = MakeImageButton("system button", "SYSTEM", "system_off", nullptr, "system_down");
    add(fLevelMeter = new AStereoLevelMeter());
    for (juce::Label** label : {&fLeftPeakLabel, &fRightPeakLabel})
    {
        *label = new juce::Label(label == &fLeftPeakLabel ? "left peak label" : "right peak", "-99.9");
        add(*label);
        (*label)->setFont(juce::Font(8.0f, juce::Font::bold));
        (*label)->setJustificationType(juce::Justification::centred);
        (*label)->setEditable(false, false, false);
        (*label)->setColour(juce::Label::textColourId, juce::Colours::white);
    }
    // These imageless buttons are laid over the peak readouts; clicking one clears its readout and
    // resets that channel's held peak.
    fLeftPeakButton = MakeImageButton("new button", "", nullptr, nullptr, nullptr);
    fRightPeakButton = MakeImageButton("new button", "", nullptr, nullptr, nullptr);
    // The same picture serves all three states; only their visibility changes, through
    // UpdateModeIcons.
    fInstrumentIcon = MakeImageButton("browserIcon_inst", "", "browseicon_inst_on", "browseicon_inst_on", "browseicon_inst_on");
    fKitIcon = MakeImageButton("browserIcon_kit", "", "browseicon_kit_on", "browseicon_kit_on", "browseicon_kit_on");
    fPatternIcon = MakeImageButton("browserIcon_pattern", "", "browseicon_pattern_on", "browseicon_pattern_on", "browseicon_pattern_on");
    fSampleIcon = MakeImageButton("browserIcon_sample", "", "browseicon_sample_on", "browseicon_sample_on", "browseicon_sample_on");
    fSongIcon = MakeImageButton("browserIcon_song", "", "browseicon_song_on", "browseicon_song_on", "browseicon_song_on");
    const juce::String storeUrl = juce::String("https://") + About::WebHost() + "/virtual.php?action=store";
    add(fStoreLink = new juce::HyperlinkButton("Store", juce::URL(storeUrl)));
    fStoreLink->setTooltip(storeUrl);
    // The text colour has zero alpha, so the link is invisible and only the picture under it
    // shows.
    fStoreLink->setColour(juce::HyperlinkButton::textColourId, juce::Colour(0x00ffffff));
    // Added after the LCD, so it sits above the LCD in the z-order; resized places it over the LCD
    // area.
    add(fGlossyOverlay = new AGlossyOverlayComponent());
    fVolumeButton = MakeImageButton("volume button", "VOLUME", "volumes_off", "volumes_off", "volumes_on");

    // The view listens to its own change broadcasts, which bring mode and filesystem changes from
    // other threads to changeListenerCallback on the GUI thread.
    addChangeListener(this);

    // The background component stays hidden: paint draws its image directly, leaving out the LCD's
    // rectangle.
    fBackground->setVisible(false);
    {
        std::string pack;
        std::string mode;
        AFirmwareLink::PlazmMode(pack, mode);
        fBackground->SetPlazmMode(pack, mode);
    }

    ABroadcaster::AddListenerForMessage(kMsgMasterVolume, this);
    ABroadcaster::AddListenerForMessage(kMsgModeStateChanged, this);
    ABroadcaster::AddListenerForMessage(kMsgFileListChanged, this);
    ABroadcaster::AddListenerForMessage(kMsgFilesystemListChanged, this);

    // Setting the size runs resized, which gives every child created so far its place.
    setSize(1012, 750);

    // The saved volume is shown without being stored again: moving the slider silently keeps
    // the saved gain exactly as it was (the slider only has whole-dB steps).
    fMasterVolumeSlider->setDoubleClickReturnValue(true, 100.0);
    fMasterVolumeSlider->setValue(SliderValueForMasterGain(AFirmwareLink::MasterVolume()), juce::dontSendNotification);

    // The file tree is not added to fChildren, so the destructor deletes it on its own.
    fFileTree = new AMultiRootFileTreeView();
    addAndMakeVisible(fFileTree);
    fFileTree->setBounds(11, 65, 196, 557);
    fFileTree->setColour(juce::TreeView::backgroundColourId, juce::Colour(0xff0e0f18));

    ABroadcaster::AddListenerForMessage(kMsgPadSampleDropped, this);
    ABroadcaster::AddListenerForMessage(kMsgEngineNotePlayed, this);

    for (APad* pad : fPads)
        pad->addListener(this);
    fRollButton->addListener(this);
    fHoldButton->addListener(this);
    for (ATextButton* key : {fSongButton, fPatternButton, fKitButton, fInstrumentButton, fSampleButton, fFreakButton,
                             fDelayButton, fReverbButton, fBangButton, fPlazmButton, fMixxButton, fTempoButton})
        key->addListener(this);

    fBankView->SetCommandDelegate(this);
    fMuteSoloView->SetCommandDelegate(this);
    fTransportView->SetCommandDelegate(this);

    // Each dial is given a full turn without stops, so it keeps turning past its ends.
    for (juce::Slider* dial : {fCursorDial, static_cast<juce::Slider*>(fDataDial)})
        dial->setRotaryParameters(0.0f, 6.2831855f, false);

    // The broadcast listeners above are already registered when the initial mode starts.
    AFirmwareLink::StartInitialMode();

    // Errors collected while the firmware link started are shown together, one per line, in one
    // warning box.
    const std::vector<std::string> errors = AFirmwareLink::InitializationErrors();
    if (!errors.empty())
    {
        juce::String message;
        for (const std::string& error : errors)
            message << juce::String(error) << "\n";
        juce::AlertWindow::showMessageBox(juce::AlertWindow::WarningIcon, "Initialization Errors", message);
    }

    // The pitch slider rests at its centre; sliderDragEnded returns it there after every drag.
    fPitchSlider->setValue(0.5, juce::dontSendNotification);

    // No control takes keyboard focus, so keys stay with this view, whose key listener is the LCD.
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             fPitchSlider, fModSlider, fCursorDial, fDataDial, fTransportView, fBankView, fMixView, fLcd,
             fCursorArrowLeft, fDataArrowLeft, fCursorArrowRight, fDataArrowRight, fEditButton, fSaveButton,
             fExitButton, fUndoButton, fInsertCopyButton, fDeleteButton, fExportButton, fVolumeButton,
             fMasterVolumeSlider, fRollButton, fHoldButton, fSongButton, fPatternButton, fKitButton,
             fInstrumentButton, fSampleButton, fFreakButton, fDelayButton, fReverbButton, fBangButton,
             fPlazmButton, fMixxButton})
        c->setWantsKeyboardFocus(false);
    for (APad* pad : fPads)
        pad->setWantsKeyboardFocus(false);
    // Clicking a child does not take the focus away from the view either.
    for (juce::Component* c : fChildren)
        c->setMouseClickGrabsKeyboardFocus(false);

    for (int i = 0; i < 13; ++i)
    {
        const juce::String stem = "pad" + juce::String(i);
        // The "_down" picture goes in both the second and the fourth slot; a missing picture comes
        // back as an invalid image.
        const juce::Image down = APanelImages::Get((stem + "_down").toRawUTF8());
        fPads[i]->setImages(APanelImages::Get((stem + "_off").toRawUTF8()), down,
                            APanelImages::Get((stem + "_on").toRawUTF8()), down);
    }
    // Picture stems differ from the LED names in places ("inst", "verb", "mixer"), so this table
    // and TextButton's cannot be merged.
    const std::pair<ATextButton*, const char*> keys[] = {
        {fTempoButton, "tempo"}, {fSongButton, "song"},   {fPatternButton, "pattern"}, {fKitButton, "kit"},
        {fInstrumentButton, "inst"}, {fFreakButton, "freak"}, {fDelayButton, "delay"}, {fReverbButton, "verb"},
        {fBangButton, "bang"},   {fPlazmButton, "plazm"}, {fSampleButton, "sample"},   {fMixxButton, "mixer"}};
    for (const auto& key : keys)
    {
        const juce::String stem(key.second);
        const juce::Image down = APanelImages::Get((stem + "_down").toRawUTF8());
        key.first->setImages(APanelImages::Get((stem + "_off").toRawUTF8()), down,
                             APanelImages::Get((stem + "_on").toRawUTF8()), down);
    }

    // The look-and-feels belong to the view; the destructor detaches them from the sliders before
    // anything is deleted.
    fPitchLookAndFeel = std::make_unique<AModSliderLookAndFeel>();
    fModLookAndFeel = std::make_unique<AModSliderLookAndFeel>();
    fVolumeLookAndFeel = std::make_unique<AVolumeSliderLookAndFeel>();
    fPitchSlider->setLookAndFeel(fPitchLookAndFeel.get());
    fModSlider->setLookAndFeel(fModLookAndFeel.get());
    fMasterVolumeSlider->setLookAndFeel(fVolumeLookAndFeel.get());

    // As a key listener the LCD sees each key before this view's own keyPressed and can stop it
    // there.
    addKeyListener(fLcd);
    setWantsKeyboardFocus(true);
    setFocusContainerType(juce::Component::FocusContainerType::focusContainer);
    setExplicitFocusOrder(1);

    // All icons are hidden first; UpdateFileTree then shows the one for the current mode.
    UpdateModeIcons(kNoMode);
    UpdateFileTree();
    // The meter starts at the moving rate; timerCallback slows it once the meter is dark.
    startTimer(kMeterMovingMs);

    // The effect keys only mirror the buses' enabled state here; without a notification no click
    // is simulated.
    fFreakButton->setToggleState(AFirmwareLink::IsBusEnabled(kFreakBus), juce::dontSendNotification);
    fDelayButton->setToggleState(AFirmwareLink::IsBusEnabled(kDelayBus), juce::dontSendNotification);
    fReverbButton->setToggleState(AFirmwareLink::IsBusEnabled(kReverbBus), juce::dontSendNotification);
    fBangButton->setToggleState(AFirmwareLink::IsBusEnabled(kCompEqBus), juce::dontSendNotification);
}

ATandorView::~ATandorView()
{
    // The timer stops first, so no meter update runs while children are being deleted.
    stopTimer();
    // No broadcast may reach the view while it goes away.
    ABroadcaster::RemoveListener(this);
    // The LCD is detached as a key listener before it is deleted with the other children below.
    removeKeyListener(fLcd);
    for (juce::Slider* s : {fPitchSlider, fModSlider, fMasterVolumeSlider})
        s->setLookAndFeel(nullptr);
    // About boxes still shown are detached before clearing frees them, so the view never holds a
    // deleted child.
    for (auto& box : fAboutBoxes)
        if (box->getParentComponent() == this)
            removeChildComponent(box.get());
    fAboutBoxes.clear();
    for (juce::Component*& child : fChildren)
    {
        delete child;
        // Each pointer is nulled after deletion; paint and resized check their children against
        // null.
        child = nullptr;
    }
    delete fFileTree;
    fFileTree = nullptr;
}

// Creates an image button owned through fChildren and listened to by this view.
juce::ImageButton* ATandorView::MakeImageButton(const char* name, const char* label, const char* normal,
                                                const char* over, const char* down)
{
    auto* button = new APlainFallbackImageButton(name, label);
    addAndMakeVisible(button);
    fChildren.push_back(button);
    button->addListener(this);
    // With no normal picture no pictures are set at all; missing hover or down pictures are passed
    // as invalid images.
    if (normal != nullptr)
    {
        const juce::Image normalImage = APanelImages::Get(normal);
        APanelImages::SetButtonImages(*button, normalImage, over != nullptr ? APanelImages::Get(over) : juce::Image(),
                                      down != nullptr ? APanelImages::Get(down) : juce::Image());
    }
    return button;
}

// Maps an LED name to its key by exact, case-sensitive comparison; an unknown name gives null. The
// names must stay in step with the ones given to the ATextButton constructors.
ATextButton* ATandorView::TextButton(const char* ledName) const
{
    const std::pair<ATextButton*, const char*> keys[] = {
        {fTempoButton, "Tempo"},     {fSongButton, "Song"},       {fPatternButton, "Pattern"}, {fKitButton, "Kit"},
        {fInstrumentButton, "Instrument"}, {fFreakButton, kFreakBus}, {fDelayButton, kDelayBus},
        {fReverbButton, kReverbBus}, {fBangButton, kCompEqBus},   {fPlazmButton, "Plazm"},     {fSampleButton, "Sample"},
        {fMixxButton, "Mixx"}};
    for (const auto& key : keys)
        if (juce::String(ledName) == key.second)
            return key.first;
    return nullptr;
}

// ------------------------------------------------------------------ layout and painting

void ATandorView::resized()
{
    struct Place
    {
        juce::Component* c;
        int x, y, w, h;
    };
    // Fixed panel coordinates in pixels. The background is 1013 x 781, one pixel left of the
    // origin and taller than the 1012 x 750 view, so it covers the whole view.
    const Place places[] = {
        {fBackground, -1, 0, 1013, 781},      {fMuteSoloView, 859, 392, 56, 72}, {fPitchSlider, 302, 290, 199, 32},
        {fModSlider, 726, 290, 199, 32},      {fPads[0], 226, 559, 101, 103},    {fPads[1], 275, 473, 97, 114},
        {fPads[2], 326, 559, 101, 103},       {fPads[3], 373, 473, 102, 113},    {fPads[4], 422, 559, 101, 103},
        {fPads[5], 518, 559, 102, 103},       {fPads[6], 566, 474, 96, 116},     {fPads[7], 613, 559, 101, 103},
        {fPads[8], 662, 474, 96, 120},        {fPads[9], 709, 559, 101, 103},    {fPads[10], 758, 474, 99, 115},
        {fPads[11], 805, 559, 101, 103},      {fPads[12], 901, 559, 101, 103},   {fTransportView, 226, 363, 192, 104},
        {fBankView, 944, 392, 64, 70},        {fMixView, 422, 385, 432, 72},     {fMasterVolumeSlider, 826, 58, 33, 175},
        {fTempoButton, 470, 505, 96, 33},     {fSongButton, 226, 85, 68, 35},    {fPatternButton, 225, 120, 75, 39},
        {fKitButton, 226, 164, 69, 39},       {fInstrumentButton, 227, 207, 75, 49}, {fFreakButton, 929, 86, 75, 34},
        {fDelayButton, 929, 116, 69, 36},     {fReverbButton, 929, 150, 70, 36}, {fBangButton, 929, 184, 70, 37},
        {fPlazmButton, 929, 219, 67, 39},     {fSampleButton, 912, 329, 98, 38}, {fMixxButton, 901, 401, 62, 42},
        {fRollButton, 855, 474, 71, 86},      {fHoldButton, 926, 473, 71, 86},   {fEditButton, 226, 330, 89, 34},
        {fSaveButton, 315, 329, 77, 34},      {fExitButton, 391, 329, 74, 34},   {fUndoButton, 466, 329, 74, 34},
        {fInsertCopyButton, 540, 329, 74, 34}, {fDeleteButton, 614, 329, 75, 34}, {fExportButton, 689, 329, 73, 34},
        {fSystemButton, 762, 329, 75, 34},    {fLevelMeter, 866, 56, 34, 178},   {fLeftPeakLabel, 859, 46, 26, 5},
        {fRightPeakLabel, 879, 46, 26, 5},    {fLeftPeakButton, 864, 42, 17, 13}, {fRightPeakButton, 884, 42, 17, 13},
        {fInstrumentIcon, 128, 28, 40, 32},   {fKitIcon, 88, 28, 40, 32},        {fPatternIcon, 48, 28, 40, 32},
        {fSampleIcon, 168, 28, 35, 32},       {fSongIcon, 12, 28, 36, 32},       {fStoreLink, 148, 630, 60, 24},
        {fGlossyOverlay, 312, 22, 599, 255},  {fVolumeButton, 837, 329, 75, 34}, {fLcd, 320, 32, 500, 240}};
    // Children that are null are skipped, so this is harmless after the destructor has started
    // nulling them.
    for (const Place& p : places)
        if (p.c != nullptr)
            p.c->setBounds(p.x, p.y, p.w, p.h);
    // These controls are created and listened to but shrunk to nothing and hidden on every layout;
    // their handlers still run when their commands are invoked.
    for (juce::Component* hidden : std::initializer_list<juce::Component*>{
             fFunctionView, fCursorDial, fDataDial, fCursorArrowLeft, fCursorArrowRight, fDataArrowLeft, fDataArrowRight})
        if (hidden != nullptr)
        {
            hidden->setBounds(0, 0, 0, 0);
            hidden->setVisible(false);
        }
}

juce::String ATandorView::MasterVolumeText(float gain)
{
    const float decibels = Utility::LinearGainToDecibels(gain);
    char text[32];
    // Rounds to whole decibels: 3.4 dB gives "+3 dB" and -12.6 dB gives "-13 dB"; only values
    // above zero get an explicit plus sign.
    std::snprintf(text, sizeof text, "%.0f dB", static_cast<double>(decibels));
    return decibels > 0.0f ? "+" + juce::String(text) : juce::String(text);
}

void ATandorView::paint(juce::Graphics& g)
{
    // The LCD's rectangle is left out, so the skin is never painted underneath the display.
    if (fLcd != nullptr)
        g.excludeClipRegion(fLcd->getBounds());
    if (fBackground != nullptr)
        if (const juce::Image* skin = fBackground->getImage())
            g.drawImage(*skin, 0, 0, skin->getWidth(), skin->getHeight(), 0, 0, skin->getWidth(), skin->getHeight());
    g.setColour(juce::Colours::white);
    if (AFirmwareLink::HasSystemSettings() && fMasterVolumeSlider != nullptr)
    {
        const auto b = fMasterVolumeSlider->getBounds();
        g.setFont(juce::Font(10.0f, juce::Font::bold));
        // This text rectangle (20 px above the slider, 3 px wider to the left) must match the area
        // sliderValueChanged repaints, or the readout would not refresh.
        g.drawText(MasterVolumeText(AFirmwareLink::MasterVolume()), b.getX() - 3, b.getY() - 20, b.getWidth() + 3, 20,
                   juce::Justification::centred, true);
    }
}

void ATandorView::UpdateModeIcons(int mode)
{
    // Takes the message manager lock so the icons can be switched from a thread other than the GUI
    // thread.
    const juce::MessageManagerLock lock;
    // At most one icon is visible; mode values that match none of these five hide them all.
    fKitIcon->setVisible(mode == kKitMode);
    fInstrumentIcon->setVisible(mode == kInstrumentMode);
    fPatternIcon->setVisible(mode == kPatternMode);
    fSongIcon->setVisible(mode == kSongMode);
    fSampleIcon->setVisible(mode == kSampleMode);
}

void ATandorView::visibilityChanged()
{
    // Grabbing focus whenever the view becomes visible keeps key presses coming to it and its LCD
    // key listener.
    if (isShowing())
        grabKeyboardFocus();
}

// ------------------------------------------------------------------ small operations

void ATandorView::ShowAboutPage()
{
    // Boxes that were closed (detached) are freed now.
    fAboutBoxes.erase(std::remove_if(fAboutBoxes.begin(), fAboutBoxes.end(),
                                     [this](const std::unique_ptr<AAboutBox>& box) { return box->getParentComponent() != this; }),
                      fAboutBoxes.end());
    // One look-and-feel, made on first use, serves every About box and lives as long as the view.
    if (fAboutLookAndFeel == nullptr)
        fAboutLookAndFeel = std::make_unique<juce::LookAndFeel_V1>();
    auto box = std::make_unique<AAboutBox>();
    box->setLookAndFeel(fAboutLookAndFeel.get());
    // Each box is centred on the view at its own size.
    box->setBounds(getWidth() / 2 - box->getWidth() / 2, getHeight() / 2 - box->getHeight() / 2, box->getWidth(),
                   box->getHeight());
    addAndMakeVisible(box.get());
    box->toFront(false);
    fAboutBoxes.push_back(std::move(box));
}

void ATandorView::RepaintLcd()
{
    fLcd->repaint();
}

void ATandorView::SetMasterVolumeSliderValue(float fraction)
{
    // The fraction is of the slider's maximum, so 1.0 puts the volume slider at 138. No
    // notification is sent, so no event goes back to the firmware.
    fMasterVolumeSlider->setValue(fraction * fMasterVolumeSlider->getMaximum(), juce::dontSendNotification);
}

void ATandorView::SetPitchBendSliderValue(float fraction)
{
    fPitchSlider->setValue(fraction * fPitchSlider->getMaximum(), juce::dontSendNotification);
}

void ATandorView::SetModulationSliderValue(float fraction)
{
    fModSlider->setValue(fraction * fModSlider->getMaximum(), juce::dontSendNotification);
}

void ATandorView::AddSliderListener(juce::Slider::Listener* listener)
{
    for (juce::Slider* s : {fMasterVolumeSlider, fPitchSlider, fModSlider})
        s->addListener(listener);
}

void ATandorView::RemoveSliderListener(juce::Slider::Listener* listener)
{
    for (juce::Slider* s : {fMasterVolumeSlider, fPitchSlider, fModSlider})
        s->removeListener(listener);
}

void ATandorView::PlazmMode(std::string& pack, std::string& mode)
{
    fBackground->CurrentPlazmMode(pack, mode);
}

void ATandorView::SetPlazmMode(const std::string& pack, const std::string& mode)
{
    fBackground->SetPlazmMode(pack, mode);
    // The whole view is repainted because the Plazm mode changes the skin drawn under every
    // control.
    repaint();
}

// ------------------------------------------------------------------ events

void ATandorView::SendFirmwareEvent(FirmwareEventType type, const void* data, FirmwareEventModifiers modifiers)
{
    // The event is queued on the firmware's event queue and carries the data pointer exactly as
    // given.
    AFirmware::getInstance()->AddEvent(AFirmwareEvent(type, data, 0, nullptr, modifiers));
}

void ATandorView::SendRealtimeFirmwareEvent(FirmwareEventType type, const void* data, FirmwareEventModifiers modifiers)
{
    // Runs the event through the firmware's realtime handler on the calling thread instead of
    // queueing it.
    AFirmware::getInstance()->HandleRealtimeEvent(AFirmwareEvent(type, data, 0, nullptr, modifiers));
}

FirmwareEventModifiers ATandorView::CalculatePadModifiers() const
{
    // Pads held by mouse or key occupy bits 12 and up: pad 0 is bit 12 and pad 12 bit 24, so pads
    // 0 and 2 held together give 0x5000.
    return static_cast<FirmwareEventModifiers>((fMouseHeldPads | fKeyHeldPads).to_ulong()) << 12;
}

FirmwareEventModifiers ATandorView::PadKeyModifiers() const
{
    return HostKeyModifiers::PanelModifiers(HostKeyModifiers::Current());
}

FirmwareEventModifiers ATandorView::AltEditModifiers() const
{
    // Alt held adds the EDIT button, so Alt plus a mode key enters that mode's edit state; held
    // pads are always included.
    const FirmwareEventModifiers edit = HostKeyModifiers::Current().alt ? kEditButtonPressed : kNoModifiers;
    return edit | CalculatePadModifiers();
}

void ATandorView::StartKitMode()
{
    SendFirmwareEvent(KitMode, nullptr, AltEditModifiers());
}

void ATandorView::StartInstrumentMode()
{
    SendFirmwareEvent(InstrumentMode, nullptr, AltEditModifiers());
}

void ATandorView::StartEffectsMode(const char* busName)
{
    SendFirmwareEvent(EffectMode, busName, AltEditModifiers());
}

void ATandorView::SendCursorEvent(float value)
{
    // Turning the cursor resets the data dial to zero without notification, so the next data move
    // starts afresh.
    fDataDial->setValue(0.0, juce::dontSendNotification);
    SendFirmwareEvent(Cursor, new float(value), kNoModifiers);
}

void ATandorView::SendDataEvent(int step)
{
    // The record takes the dial's current value and its offset from the last value; allocation
    // failure throws.
    auto* info = new (std::nothrow)
        DataInfo(static_cast<float>(fDataDial->getValue()), static_cast<float>(fDataDial->OffsetFromLastValue()));
    if (info == nullptr)
        throw AAllocationException("DataInfo for data event.");
    const HostKeyModifiers::State keys = HostKeyModifiers::Current();
    FirmwareEventModifiers modifiers = kNoModifiers;
    // The same precedence as ASimLCD::ModifiersFor, except that Alt alone means the cursor dial
    // only for dial moves (step 0), not for arrow steps.
    if (keys.ctrl && keys.shift)
        modifiers = kKitButtonPressed;
    else if (keys.alt && keys.shift)
        modifiers = kInstrumentButtonPressed;
    else if (step == 0 && keys.alt)
        modifiers = kCursorDialPressed;
    modifiers |= CalculatePadModifiers();
    // An arrow step replaces the record's delta with the whole step (-1 or 1) and is sent as
    // DataStep instead of Data.
    if (step != 0)
    {
        info->delta = static_cast<float>(step);
        SendFirmwareEvent(DataStep, info, modifiers);
    }
    else
    {
        SendFirmwareEvent(Data, info, modifiers);
    }
}

bool ATandorView::SendPadEvent(FirmwareEventType type, int pad, int velocity, FirmwareEventModifiers modifiers)
{
    // Two identical records are made, one for the realtime path and one for the queue. When the
    // first cannot be allocated nothing is sent and false is returned.
    PadInfo* first = NewPadInfo(pad, velocity);
    if (first == nullptr)
        return false;
    PadInfo* copy = NewPadInfo(pad, velocity);
    // The realtime path owns its record from here (a handler that takes it, or the firmware).
    SendRealtimeFirmwareEvent(type, first, modifiers);
    // When only the copy fails to allocate, the realtime event still goes out and the call still
    // counts as successful.
    if (copy != nullptr)
        SendFirmwareEvent(type, copy, modifiers);
    return true;
}

void ATandorView::PadPress(int pad, bool fromKeyPress)
{
    // Presses always use full velocity 127, and they carry both the held computer modifier keys
    // and the held pads.
    if (!SendPadEvent(::PadPress, pad, 127, PadKeyModifiers() | CalculatePadModifiers()))
        throw AAllocationException("ATandorView::perform - Failed to allocate PadInfo.");
    if (!fromKeyPress)
        return;
    // A key has no release of its own here: the release follows shortly, without holding up
    // the GUI thread.
    juce::Component::SafePointer<ATandorView> self(this);
    // The SafePointer skips the release when the view has been deleted within the 100 ms; the
    // release carries no modifiers.
    juce::Timer::callAfterDelay(kKeyPadReleaseMs, [self, pad] {
        if (self != nullptr)
            self->SendPadEvent(::PadRelease, pad, 0, kNoModifiers);
    });
}

void ATandorView::PadRelease(int pad)
{
    // Releases use velocity 0 and the same modifier composition as presses.
    SendPadEvent(::PadRelease, pad, 0, PadKeyModifiers() | CalculatePadModifiers());
}

// ------------------------------------------------------------------ commands

juce::ApplicationCommandTarget* ATandorView::getNextCommandTarget()
{
    // Commands this view does not handle go to the nearest command-target parent.
    return findFirstTargetParentComponent();
}

void ATandorView::getAllCommands(juce::Array<juce::CommandID>& commands)
{
    // Thirteen press and thirteen release IDs are registered, offset by pad index from their range
    // starts.
    for (int pad = 0; pad < 13; ++pad)
    {
        commands.add(kCommandPadPress + pad);
        commands.add(kCommandPadRelease + pad);
    }
    for (int id : kIds)
        commands.add(id);
}

void ATandorView::getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo& result)
{
    // The current mode is read once and decides which mode commands are ticked or active.
    const int mode = AFirmwareLink::Mode();
    auto set = [&](const char* name, const char* description, const char* category) {
        result.setInfo(name, description, category, 0);
    };
    // The command modifier is the platform's shortcut key (Ctrl on Windows and Linux, Cmd on
    // macOS).
    const int cmd = juce::ModifierKeys::commandModifier;
    const int alt = juce::ModifierKeys::altModifier;
    if (id >= kCommandPadPress && id <= kCommandPadPressLast)
    {
        set("Pad Press", "Triggers sounds.", "Pads");
        return;
    }
    if (id >= kCommandPadRelease && id <= kCommandPadReleaseLast)
    {
        set("Pad Release", "Ends playing sounds.", "Pads");
        return;
    }
    if (id >= kCommandFunctionButton && id <= kCommandFunctionButtonLast)
    {
        // Function buttons are numbered from 1 for display, while perform sends the 0-based index.
        const juce::String name = "Function Button " + juce::String(id - kCommandFunctionButton + 1);
        result.setInfo(name, "Select the parameter or function shown in the display above this button.", "Controllers", 0);
        return;
    }
    switch (id)
    {
    case kCommandPlay:
        set("Play", "Play a song or pattern.", "Transport");
        // Space, '0', '-' and '+' without modifiers are exactly the keys
        // ASimLCD::IsTransportShortcut lets through; changing one list without the other sends
        // such keys twice or not at all.
        result.addDefaultKeypress(juce::KeyPress::spaceKey, 0);
        break;
    case kCommandStop:
        // Space is Play's (one key, one command); the firmware's space key plays and stops.
        set("Stop", "Stop a song or pattern.", "Transport");
        break;
    case kCommandRecord:
        set("Record", "Record a pattern, sample or export.", "Transport");
        result.addDefaultKeypress('R', cmd);
        break;
    case kCommandSeekToBeginning:
        set("Seek to beginning", "Return to the start a song or pattern.", "Transport");
        result.addDefaultKeypress('0', 0);
        break;
    case kCommandSeekBackward:
        set("Seek backwards", "Move play head to previous beat in a song or pattern.", "Transport");
        result.addDefaultKeypress('-', 0);
        break;
    case kCommandSeekForward:
        set("Seek forwards", "Move play head to the next beat in a song or pattern.", "Transport");
        result.addDefaultKeypress('+', 0);
        break;
    case kCommandPitchBend:
        set("Pitch bend", "Change the pitch of the current note(s).", "Controllers");
        result.addDefaultKeypress('B', 0);
        break;
    case kCommandModulate:
        set("Modulate", "Change the cutoff/center frequency of the current track's filter.", "Controllers");
        break;
    case kCommandCursor:
        set("Cursor Button", "Simulates cursor button press.", "Controllers");
        result.addDefaultKeypress(juce::KeyPress::escapeKey, 0);
        break;
    case kCommandData:
        set("Data Button", "Simulates data button press.", "Controllers");
        result.addDefaultKeypress(juce::KeyPress::returnKey, 0);
        break;
    case kCommandBankUp:
        set("Bank Up Button", "Changes which octave the pads will trigger by increasing the notes.", "Mix");
        break;
    case kCommandBankDown:
        set("Bank Down Button", "Changes which octave the pads will trigger by decreasing the notes.", "Mix");
        break;
    case kCommandMute:
        set("Mute Button", "Mutes any track pressed with this button.", "Mix");
        break;
    case kCommandSolo:
        set("Solo Button", "Solos any track pressed with this button.", "Mix");
        break;
    case kCommandNew:
        set("New", "Create a new file.", "File Menu");
        result.addDefaultKeypress('N', cmd);
        break;
    case kCommandSave:
        set("Save", "Save the current file", "File Menu");
        result.addDefaultKeypress('S', cmd);
        break;
    case kCommandRename:
        set("File", "Rename the current file", "File Menu");
        break;
    case kCommandDelete:
        set("Delete", "Delete the current file", "File Menu");
        break;
    case kCommandEdit:
        set(AFirmwareLink::Editing() ? "Audition" : "Edit", "Go to edit mode", "File Menu");
        result.addDefaultKeypress('E', cmd);
        break;
    case kCommandUndo:
        set("Undo", "Undo most recent action", "Edit Menu");
        result.addDefaultKeypress('Z', cmd);
        break;
    case kCommandInsertCopy:
        set("Duplicate", "Duplicate current file", "Edit Menu");
        result.addDefaultKeypress('D', cmd);
        break;
    case kCommandSongMode:
        set("Song", "Enter Song Mode", "Mode Menu");
        result.addDefaultKeypress('1', cmd);
        result.setTicked(mode == kSongMode);
        break;
    case kCommandPatternMode:
        set("Pattern", "Enter Pattern Mode", "Mode Menu");
        result.addDefaultKeypress('2', cmd);
        result.setTicked(mode == kPatternMode);
        break;
    case kCommandKitMode:
        set("Kit", "Enter Kit Mode", "Mode Menu");
        result.addDefaultKeypress('3', cmd);
        result.setTicked(mode == kKitMode);
        break;
    case kCommandInstrumentMode:
        set("Instrument", "Enter Instrument Mode", "Mode Menu");
        result.addDefaultKeypress('4', cmd);
        result.setTicked(mode == kInstrumentMode);
        break;
    case kCommandSampleMode:
        set("Sample", "Enter Sample Mode", "Mode Menu");
        result.addDefaultKeypress('5', cmd);
        result.setTicked(mode == kSampleMode);
        break;
    case kCommandMixxMode:
        // Ctrl+D is Duplicate's; Mixx is reached by its panel key and the menu.
        set("Mixx", "Enter Mixx Mode", "Mode Menu");
        // Mixx is offered only from pattern mode.
        result.setActive(mode == kPatternMode);
        result.setTicked(mode == kMixxMode);
        break;
    case kCommandKitQuickEdit:
        // Ticked while kit mode runs as the child of pattern mode.
        set("Kit Quick Edit", "Enter Kit Quick Edit Mode", "Mode Menu");
        result.addDefaultKeypress('3', cmd | alt);
        // Kit Quick Edit is available only while pattern mode is editing; Pattern Quick Create
        // only from kit or instrument mode; Song Quick Create only from pattern mode.
        result.setActive(mode == kPatternMode && AFirmwareLink::Editing());
        result.setTicked(mode == kKitMode && AFirmwareLink::ModeIsActive(kPatternMode));
        break;
    case kCommandPatternQuickCreate:
        set("Pattern Quick Create", "Enter Pattern Quick Create Mode", "Mode Menu");
        result.addDefaultKeypress('2', cmd | alt);
        result.setActive(mode == kKitMode || mode == kInstrumentMode);
        result.setTicked(mode == kPatternMode &&
                         (AFirmwareLink::ModeIsActive(kKitMode) || AFirmwareLink::ModeIsActive(kInstrumentMode)));
        break;
    case kCommandSongQuickCreate:
        set("Song Quick Create", "Enter Song Quick Create Mode", "Mode Menu");
        result.addDefaultKeypress('1', cmd | alt);
        result.setActive(mode == kPatternMode);
        result.setTicked(mode == kSongMode && AFirmwareLink::ModeIsActive(kPatternMode));
        break;
    case kCommandDelayMode:
        set("Delay", "Edit Delay", "Mode Menu");
        result.setTicked(mode == kDelayBusMode);
        break;
    case kCommandReverbMode:
        set("Reverb", "Edit Reverb", "Mode Menu");
        result.setTicked(mode == kReverbBusMode);
        break;
    case kCommandCompEqMode:
        set("Bang", "Edit Bang", "Mode Menu");
        result.setTicked(mode == kCompEqBusMode);
        break;
    case kCommandFreakMode:
        set("Freak", "Edit Freak", "Mode Menu");
        result.setTicked(mode == kFreakBusMode);
        break;
    default:
        break;
    }
}

bool ATandorView::perform(const InvocationInfo& info)
{
    const int id = info.commandID;
    // Only keyboard invocations schedule the automatic pad release and toggle the transport.
    const bool fromKey = info.invocationMethod == InvocationInfo::fromKeyPress;
    if (id >= kCommandPadPress && id <= kCommandPadPressLast)
    {
        // The pad index is the offset from the range start, 0 to 12.
        PadPress(id - kCommandPadPress, fromKey);
        return true;
    }
    if (id >= kCommandPadRelease && id <= kCommandPadReleaseLast)
    {
        PadRelease(id - kCommandPadRelease);
        return true;
    }
    if (id >= kCommandFunctionButton && id <= kCommandFunctionButtonLast)
    {
        SendFirmwareEvent(FunctionButton, AFirmwareEvent::IntData(id - kCommandFunctionButton), kNoModifiers);
        return true;
    }
    // The quick-create and effect commands enter their mode in edit state, together with any held
    // pads.
    const FirmwareEventModifiers editWithPads = kEditButtonPressed | CalculatePadModifiers();
    switch (id)
    {
    case kCommandPlay:
    case kCommandStop:
        // Space is the shortcut of both: from the keyboard it starts a stopped transport and
        // stops a running one, as the device's own key handling does.
        if (fromKey)
            SendFirmwareEvent(AFirmwareLink::EngineIsPlaying() ? Stop : Play, nullptr, kNoModifiers);
        else
            SendFirmwareEvent(id == kCommandPlay ? Play : Stop, nullptr, kNoModifiers);
        return true;
    case kCommandRecord: SendFirmwareEvent(Record, nullptr, kNoModifiers); return true;
    case kCommandSeekToBeginning: SendFirmwareEvent(SeekToBeginning, nullptr, kNoModifiers); return true;
    case kCommandSeekBackward: SendFirmwareEvent(SeekBackward, nullptr, kNoModifiers); return true;
    case kCommandSeekForward: SendFirmwareEvent(SeekForward, nullptr, kNoModifiers); return true;
    case kCommandPitchBend:
    // Pitch bend and modulation are handled by their sliders; their commands are consumed without
    // an event.
    case kCommandModulate: return true;
    case kCommandCursor: SendFirmwareEvent(CursorButton, nullptr, kNoModifiers); return true;
    case kCommandData: SendFirmwareEvent(DataButton, nullptr, kNoModifiers); return true;
    case kCommandBankUp: SendFirmwareEvent(BankUp, nullptr, kNoModifiers); return true;
    case kCommandBankDown: SendFirmwareEvent(BankDown, nullptr, kNoModifiers); return true;
    case kCommandMute: SendFirmwareEvent(Mute, nullptr, kNoModifiers); return true;
    case kCommandSolo: SendFirmwareEvent(Solo, nullptr, kNoModifiers); return true;
    case kCommandNew: SendFirmwareEvent(New, nullptr, kNoModifiers); return true;
    case kCommandSave: SendFirmwareEvent(Save, nullptr, kNoModifiers); return true;
    case kCommandRename: SendFirmwareEvent(Rename, nullptr, kNoModifiers); return true;
    case kCommandDelete: SendFirmwareEvent(Delete, nullptr, kNoModifiers); return true;
    case kCommandEdit: SendFirmwareEvent(AFirmwareLink::Editing() ? Exit : Edit, nullptr, kNoModifiers); return true;
    case kCommandUndo: SendFirmwareEvent(Undo, nullptr, kNoModifiers); return true;
    case kCommandInsertCopy: SendFirmwareEvent(InsertCopy, nullptr, kNoModifiers); return true;
    case kCommandSongMode: SendFirmwareEvent(SongMode, nullptr, kNoModifiers); return true;
    case kCommandPatternMode: SendFirmwareEvent(PatternMode, nullptr, kNoModifiers); return true;
    // Kit and instrument modes through the menu add the EDIT button only while Alt is held, like
    // their panel keys.
    case kCommandKitMode: StartKitMode(); return true;
    case kCommandInstrumentMode: StartInstrumentMode(); return true;
    case kCommandSampleMode: SendFirmwareEvent(SampleMode, nullptr, kNoModifiers); return true;
    case kCommandMixxMode: SendFirmwareEvent(MixxMode, nullptr, kNoModifiers); return true;
    case kCommandKitQuickEdit: SendFirmwareEvent(KitMode, nullptr, editWithPads); return true;
    case kCommandPatternQuickCreate: SendFirmwareEvent(PatternMode, nullptr, editWithPads); return true;
    case kCommandSongQuickCreate: SendFirmwareEvent(SongMode, nullptr, editWithPads); return true;
    case kCommandDelayMode: SendFirmwareEvent(EffectMode, kDelayBus, editWithPads); return true;
    case kCommandReverbMode: SendFirmwareEvent(EffectMode, kReverbBus, editWithPads); return true;
    // Unlike delay and reverb, the Bang and Freak commands carry the EDIT button alone, without
    // pad bits.
    case kCommandCompEqMode: SendFirmwareEvent(EffectMode, kCompEqBus, kEditButtonPressed); return true;
    case kCommandFreakMode: SendFirmwareEvent(EffectMode, kFreakBus, kEditButtonPressed); return true;
    default: return false;
    }
}

// ------------------------------------------------------------------ controls

void ATandorView::buttonClicked(juce::Button* button)
{
    if (button == fSongButton) SendFirmwareEvent(SongMode, nullptr, AltEditModifiers());
    else if (button == fPatternButton) SendFirmwareEvent(PatternMode, nullptr, AltEditModifiers());
    else if (button == fDelayButton) StartEffectsMode(kDelayBus);
    else if (button == fReverbButton) StartEffectsMode(kReverbBus);
    else if (button == fBangButton) StartEffectsMode(kCompEqBus);
    else if (button == fFreakButton) StartEffectsMode(kFreakBus);
    else if (button == fKitButton) StartKitMode();
    else if (button == fInstrumentButton) StartInstrumentMode();
    else if (button == fSampleButton) SendFirmwareEvent(SampleMode, nullptr, AltEditModifiers());
    else if (button == fMixxButton) SendFirmwareEvent(MixxMode, nullptr, kNoModifiers);
    else if (button == fTempoButton) SendRealtimeFirmwareEvent(TempoButton, nullptr, kNoModifiers);
    else if (button == fPlazmButton)
    {
        // The background moves to its next Plazm mode first, so the pack and mode read back and
        // broadcast are the new ones.
        fBackground->NextPlazmMode();
        std::string pack;
        std::string mode;
        PlazmMode(pack, mode);
        ABroadcaster::BroadcastMessage(kMsgPlazmMode, AEnvelope(new APlazmModeMessage(pack, mode)));
        repaint();
    }
    else if (button == fCursorArrowLeft || button == fCursorArrowRight)
    {
        // Stepping the cursor resets the cursor dial without notification, so the dial itself
        // sends no Cursor event.
        fCursorDial->setValue(0.0, juce::dontSendNotification);
        SendFirmwareEvent(CursorStep, AFirmwareEvent::IntData(button == fCursorArrowLeft ? -1 : 1), kNoModifiers);
    }
    else if (button == fDataArrowLeft || button == fDataArrowRight)
    {
        const int step = button == fDataArrowLeft ? -1 : 1;
        // The data dial is moved by one interval without notification before SendDataEvent reads
        // its value, so the step event carries the updated position.
        fDataDial->setValue(fDataDial->getValue() + step * fDataDial->getInterval(), juce::dontSendNotification);
        SendDataEvent(step);
    }
    else if (button == fEditButton) SendFirmwareEvent(Edit, nullptr, kNoModifiers);
    else if (button == fSaveButton) SendFirmwareEvent(Save, nullptr, kNoModifiers);
    else if (button == fExitButton) SendFirmwareEvent(Exit, nullptr, kNoModifiers);
    else if (button == fUndoButton) SendFirmwareEvent(Undo, nullptr, kNoModifiers);
    else if (button == fInsertCopyButton) SendFirmwareEvent(InsertCopy, nullptr, kNoModifiers);
    else if (button == fDeleteButton) SendFirmwareEvent(Delete, nullptr, kNoModifiers);
    else if (button == fExportButton) SendFirmwareEvent(ExportMode, nullptr, kNoModifiers);
    else if (button == fSystemButton)
    {
        ASystemSettingsWindow::Open(*this);
        // The file tree is rebuilt right after the settings window's Open call returns.
        UpdateFileTree();
    }
    else if (button == fLeftPeakButton)
    {
        // The readout is cleared at once; the next timer tick writes "-inf" because the held peak
        // is back at its reset value.
        fLeftPeakLabel->setText("", juce::dontSendNotification);
        fLevelMeter->ResetHeldPeakL();
    }
    else if (button == fRightPeakButton)
    {
        fRightPeakLabel->setText("", juce::dontSendNotification);
        fLevelMeter->ResetHeldPeakR();
    }
    else if (button == fVolumeButton) SendFirmwareEvent(VolumeButton, nullptr, kNoModifiers);
}

void ATandorView::buttonStateChanged(juce::Button* button)
{
    if (button == fRollButton)
    {
        // Roll and hold follow the button's down state: a Begin event when it goes down and an End
        // event when it comes up.
        SendFirmwareEvent(button->isDown() ? RollBegin : RollEnd, nullptr, kNoModifiers);
        return;
    }
    if (button == fHoldButton)
    {
        SendFirmwareEvent(button->isDown() ? HoldBegin : HoldEnd, nullptr, kNoModifiers);
        return;
    }
    if (button == fDeleteButton)
    {
        // DELETE sends only a begin event on the way down; its release sends nothing from here.
        if (button->isDown())
            SendFirmwareEvent(DeleteBegin, nullptr, kNoModifiers);
        return;
    }
    auto* pad = dynamic_cast<APad*>(button);
    if (pad == nullptr)
        return;
    const int n = pad->Note();
    // buttonStateChanged also fires for hover changes, so fPressedPads ensures exactly one press
    // and one release per hold of a pad.
    const bool found = std::find(fPressedPads.begin(), fPressedPads.end(), n) != fPressedPads.end();
    if (pad->isDown())
    {
        fMouseHeldPads.set(static_cast<size_t>(n));
        if (!found)
        {
            fPressedPads.push_back(n);
            // invokeDirectly runs perform synchronously as a direct invocation, so no automatic
            // key-release is scheduled for mouse presses.
            invokeDirectly(kCommandPadPress + n, false);
        }
    }
    else
    {
        fMouseHeldPads.reset(static_cast<size_t>(n));
        if (found)
        {
            fPressedPads.remove(n);
            invokeDirectly(kCommandPadRelease + n, false);
        }
    }
    pad->repaint();
}

void ATandorView::modifierKeysChanged(const juce::ModifierKeys&)
{
    const bool deleteHeld = (PadKeyModifiers() & kDeleteButtonPressed) != 0;
    // A DeleteBegin event goes out on every modifier change, carrying the DELETE bit only while
    // the key standing for DELETE is held.
    SendFirmwareEvent(DeleteBegin, nullptr, deleteHeld ? kDeleteButtonPressed : kNoModifiers);
    // fSuperHeld records the last state sent, so keyStateChanged can tell when the DELETE key
    // changed without a modifier change.
    fSuperHeld = deleteHeld;
}

bool ATandorView::keyPressed(const juce::KeyPress& key)
{
    // Tab is swallowed so it does not move the focus away from the panel.
    return key.isKeyCode(juce::KeyPress::tabKey);
}

bool ATandorView::keyStateChanged(bool)
{
    for (int i = 0; i < 13; ++i)
        fKeyHeldPads.set(static_cast<size_t>(i), juce::KeyPress::isKeyCurrentlyDown(kPadKeys[i]));
    // The DELETE key is Super, which the toolkit reports as a key rather than a modifier.
    const bool deleteHeld = (PadKeyModifiers() & kDeleteButtonPressed) != 0;
    if (deleteHeld != fSuperHeld)
        modifierKeysChanged(juce::ModifierKeys::getCurrentModifiers());
    // Returning false lets other handlers see the key state change as well.
    return false;
}

void ATandorView::sliderValueChanged(juce::Slider* slider)
{
    if (slider == fPitchSlider)
        SendRealtimeFirmwareEvent(PitchBend, new float(static_cast<float>(slider->getValue())), kNoModifiers);
    else if (slider == fModSlider)
        SendFirmwareEvent(Modulation, new float(static_cast<float>(slider->getValue())), kNoModifiers);
    else if (slider == fCursorDial)
        SendCursorEvent(static_cast<float>(slider->getValue()));
    else if (slider == fDataDial)
        SendDataEvent(0);
    else if (slider == fMasterVolumeSlider)
    {
        // The slider's whole-step value is turned into a gain rounded to whole decibels before it
        // is stored.
        AFirmwareLink::SetMasterVolume(MasterGainForSliderValue(slider->getValue()));
        const auto b = slider->getBounds();
        repaint(b.getX() - 3, b.getY() - 20, b.getWidth() + 3, 20);
    }
}

void ATandorView::sliderDragEnded(juce::Slider* slider)
{
    if (slider == fPitchSlider)
        fPitchSlider->setValue(0.5, juce::sendNotificationAsync);
}

float ATandorView::MasterGainForSliderValue(double value)
{
    // The gain rises with the slider's share of 100 raised to the power 4.388513: 100 gives 1.0,
    // 50 gives about 0.048, and the top value 138 gives about 4.1.
    const float g = std::pow(static_cast<float>(value) / 100.0f, 4.388513f);
    if (g <= 0.0f)
        return 0.0f;
    // The gain is rounded to whole decibels, so neighbouring slider values that round alike give
    // the same gain.
    const int decibels = static_cast<int>(std::roundf(Utility::LinearGainToDecibels(g)));
    return Utility::DecibelsToLinearGain(decibels);
}

double ATandorView::SliderValueForMasterGain(float gain)
{
    if (gain <= 0.0f)
        return 0.0;
    // The exponent is the reciprocal of the one in MasterGainForSliderValue, so gain 1.0 maps back
    // to 100; the result is rounded to a whole slider step.
    return std::round(100.0 * std::pow(static_cast<double>(gain), 0.227868));
}

// ------------------------------------------------------------------ messages, timer, tree

void ATandorView::ListenerMessage(const MessageInfo& info)
{
    switch (info.fId)
    {
    case kMsgPadSampleDropped:
    {
        APadSampleChange change;
        if (!info.fEnvelope.GetMessage(change))
            throw AImplementationException("Envelope did not contain requested type.");
        // The firmware event gets its own copy of the change, since the envelope's message belongs
        // to the broadcast.
        SendFirmwareEvent(ChangePadSample, change.CopySelf(), kNoModifiers);
        break;
    }
    case kMsgMasterVolume:
    {
        AFloatMessage gain(0.0f);
        // A volume message without a float is ignored.
        if (!info.fEnvelope.GetMessage(gain))
            break;
        // The slider is moved on the GUI thread only.
        const double value = SliderValueForMasterGain(gain.FloatValue());
        juce::Component::SafePointer<ATandorView> self(this);
        juce::MessageManager::callAsync([self, value] {
            if (self != nullptr)
            {
                self->fMasterVolumeSlider->setValue(value, juce::dontSendNotification);
                self->repaint();
            }
        });
        break;
    }
    case kMsgModeStateChanged:
    case kMsgFilesystemListChanged:
        // Both only raise a change message; the mode icons and file tree are refreshed later on
        // the GUI thread in changeListenerCallback.
        sendChangeMessage();
        break;
    case kMsgEngineNotePlayed:
    {
        // Only the first note after the meter went dark hops to the GUI thread.
        if (!fMeterDark.exchange(false))
            break;
        juce::Component::SafePointer<ATandorView> self(this);
        juce::MessageManager::callAsync([self] {
            if (self != nullptr)
                self->startTimer(kMeterMovingMs);
        });
        break;
    }
    default:
        break;
    }
}

void ATandorView::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source != this)
        return;
    // Runs on the GUI thread; it reads the mode afresh rather than trusting the message that
    // triggered it.
    UpdateModeIcons(AFirmwareLink::Mode());
    UpdateFileTree();
}

void ATandorView::timerCallback()
{
    // Update reads the engine levels and may request a meter repaint.
    fLevelMeter->Update();
    const std::pair<juce::Label*, float> readouts[] = {{fLeftPeakLabel, fLevelMeter->HeldPeakL()},
                                                      {fRightPeakLabel, fLevelMeter->HeldPeakR()}};
    for (const auto& readout : readouts)
    {
        const float peak = readout.second;
        char text[32];
        // A held peak at the reset value shows as "-inf"; any other value shows with one decimal,
        // so -6.04 dB gives "-6.0".
        if (peak > AStereoLevelMeter::kResetPeak)
            std::snprintf(text, sizeof text, "%2.1f", static_cast<double>(peak));
        else
            std::snprintf(text, sizeof text, "-inf");
        // Readouts turn red once the held peak has gone above 0 dB.
        readout.first->setColour(juce::Label::textColourId, peak > 0.0f ? juce::Colours::red : juce::Colours::white);
        readout.first->setText(text, juce::dontSendNotification);
    }
    const bool dark = fLevelMeter->Dark();
    const int period = dark ? kMeterDarkMs : kMeterMovingMs;
    // fMeterDark is what lets the next played note, through ListenerMessage, wake the meter from
    // the slow rate.
    fMeterDark = dark;
    // The timer is restarted only when the period changes, since restarting would also reset its
    // countdown.
    if (getTimerInterval() != period)
        startTimer(period);
}

void ATandorView::UpdateFileTree()
{
    const int mode = AFirmwareLink::Mode();
    bool changed = true;
    switch (mode)
    {
    case kSongMode:
        // While the topmost controller is editing, the tree offers what the mode's files are made
        // of rather than the files themselves: patterns for songs, kits and instruments for
        // patterns, and samples for kits and instruments.
        AFirmwareLink::TopmostControllerEditing() ? BrowsePatterns() : BrowseSongs();
        break;
    case kPatternMode:
        AFirmwareLink::TopmostControllerEditing() ? BrowseKitsAndInstruments() : BrowsePatterns();
        break;
    case kKitMode:
        AFirmwareLink::TopmostControllerEditing() ? BrowseSounds() : BrowseKits();
        break;
    case kInstrumentMode:
        AFirmwareLink::TopmostControllerEditing() ? BrowseSounds() : BrowseInstruments();
        break;
    case kSampleMode:
        BrowseSounds();
        break;
    case kExportMode:
    case kSystemMode:
        // Export and system modes show an empty tree.
        fFileTree->RemoveAllTrees();
        break;
    case kDelayBusMode: BrowseEffectPresets(kDelayBus); break;
    case kReverbBusMode: BrowseEffectPresets(kReverbBus); break;
    case kFreakBusMode: BrowseEffectPresets(kFreakBus); break;
    case kCompEqBusMode: BrowseEffectPresets(kCompEqBus); break;
    default:
        // Other modes, Mixx included, leave the tree as it was and skip the repaint.
        changed = false;
        break;
    }
    // Icons are refreshed for song, pattern, kit, instrument and sample modes.
    if (mode <= kSampleMode && mode != kMixxMode)
        UpdateModeIcons(mode);
    if (changed)
        fFileTree->repaint();
}

void ATandorView::BrowseAll(const juce::String& folder, const juce::String& rootTitle, const juce::String& wildcard,
                            const juce::String& modeLabel)
{
    // Adds one root per store, titled with the store's name and rootTitle, and rooted at the
    // store's mount path plus the folder; the store named "Factory" is skipped. Callers clear the
    // tree first.
    for (const AFilesystem& store : AFirmwareLink::AllFilesystems())
    {
        if (store.GetName() == "Factory")
            continue;
        fFileTree->SetDirectory(juce::String(store.GetName()) + " " + rootTitle,
                                juce::File(juce::String(store.GetMountInfo()) + folder), wildcard, modeLabel);
    }
}

void ATandorView::BrowseSongs()
{
    fFileTree->RemoveAllTrees();
    fFileTree->setDragAndDropDescription("songs");
    BrowseAll("/songs", "Songs", "*.tnsn", "song mode");
}

void ATandorView::BrowsePatterns()
{
    fFileTree->RemoveAllTrees();
    fFileTree->setDragAndDropDescription("patterns");
    BrowseAll("/patterns", "Patterns", "*.tnpt", "pattern mode");
}

void ATandorView::BrowseKits()
{
    fFileTree->RemoveAllTrees();
    fFileTree->setDragAndDropDescription("kits");
    BrowseAll("/drumkits", "Kits", "*.tndk", "kit mode");
}

void ATandorView::BrowseInstruments()
{
    fFileTree->RemoveAllTrees();
    fFileTree->setDragAndDropDescription("instruments");
    // Instruments are filtered with the same extension as kits and differ only in their folder.
    BrowseAll("/instruments", "Instruments", "*.tndk", "instrument mode");
}

void ATandorView::BrowseKitsAndInstruments()
{
    fFileTree->RemoveAllTrees();
    fFileTree->setDragAndDropDescription("kits");
    // Kits and instruments both sit in one tree, under the "kits" drag description.
    BrowseAll("/drumkits", "Kits", "*.tndk", "kit mode");
    BrowseAll("/instruments", "Instruments", "*.tndk", "instrument mode");
}

void ATandorView::BrowseSounds()
{
    fFileTree->RemoveAllTrees();
    fFileTree->setDragAndDropDescription("samples");
    BrowseAll("/samples", "Samples", kSampleWildcards, "sample mode");
}

void ATandorView::BrowseEffectPresets(const char* bus)
{
    fFileTree->RemoveAllTrees();
    fFileTree->setDragAndDropDescription(bus);
    // Presets are looked up per bus under /effects/<bus>, and the bus name is used as the drag
    // description.
    BrowseAll(juce::String("/effects/") + bus, "Effects", "*.tnep", "fx mode");
}
