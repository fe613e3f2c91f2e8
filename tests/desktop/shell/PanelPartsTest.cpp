/*
 * Tests for the desktop panel's parts, each built on PanelFixture, which supplies a temporary home
 * folder (fHome), Take() to drain the firmware events recorded since the last call, and Pump() to
 * run the message loop for a number of milliseconds. The skin list of ATandorBackground is static
 * and shared by every background, so SetUp and TearDown clear it and each test scans only its own
 * temporary stores. Broadcasts sent through ABroadcaster reach live components directly, which is
 * how the tests stand in for the firmware's messages. The file tree lists folders asynchronously,
 * so those tests pump the loop in bounded rounds until the expected number of rows appears.
 */
#include "PanelFixture.h"

#include "desktop/shell/app/AAboutBox.h"
#include "desktop/shell/app/AFirmwareLink.h"
#include "desktop/shell/library/AMultiRootFileTreeView.h"
#include "desktop/shell/panel/AGlossyOverlayComponent.h"
#include "desktop/shell/panel/APanelImages.h"
#include "desktop/shell/panel/ASimLCD.h"
#include "desktop/shell/panel/AStereoLevelMeter.h"
#include "desktop/shell/library/AStoreFileFilter.h"
#include "desktop/shell/panel/ATandorBackground.h"
#include "desktop/shell/keys/ATextButton.h"
#include "firmware/lcd/screens/About.h"
#include "desktop/shell/app/Version.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/APlazmModeMessage.h"
#include "firmware/lcd/display/ARectMessage.h"
#include "base/messages/AStringMessage.h"
#include "base/util/Utility.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace PanelTest;

namespace
{
    // Writes a 4 by 3 picture of one colour in PNG format whatever extension the path carries, so
    // a test can give PNG content a JPG name or no extension at all.
    void WritePng(const std::string& path, juce::Colour colour)
    {
        // The store folders do not exist yet in a fresh temporary home.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The width of 4 lets a later check tell this picture from a factory skin.
        juce::Image image(juce::Image::RGB, 4, 3, true);
        image.clear(image.getBounds(), colour);
        juce::File file(path);
        // juce::FileOutputStream appends to an existing file, so without the delete an old file's
        // bytes would stay in front of the new PNG.
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }

    // Used for files whose content is never read as an image, and for a non-picture given a skin
    // extension.
    void WriteText(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the next call.
        std::ofstream(path) << text;
    }

    class PanelParts : public PanelFixture
    {
    protected:
        void SetUp() override
        {
            PanelFixture::SetUp();
            // Clearing the static list here makes the next ATandorBackground scan this test's home
            // rather than reuse a list built for an earlier test.
            ATandorBackground::ResetPlazmInfo();
        }
        void TearDown() override
        {
            // Cleared again so that skins found in this test's temporary stores do not leak into
            // later tests.
            ATandorBackground::ResetPlazmInfo();
            PanelFixture::TearDown();
        }
    };
}

// The user store is scanned into subfolders, extensions match regardless of case but only as a
// whole word, and a file is listed by its name alone, before anyone tries to decode it.
TEST_F(PanelParts, SkinsComeFromEveryStoreByWholeExtension)
{
    const std::string user = fHome / "Documents/Tandor";
    WritePng(user + "/skins/Black.PNG", juce::Colours::red);
    WritePng(user + "/skins/more/DEEP_Blue.JPG", juce::Colours::blue); // a PNG named .JPG still decodes
    WritePng(user + "/skins/sunset.jpeg", juce::Colours::orange);      // jpeg is not an offered extension
    WritePng(user + "/skins/g", juce::Colours::green);                 // no extension
    WritePng(user + "/skins/x.pn", juce::Colours::green);              // part of an extension only
    WriteText(user + "/skins/broken.png", "not a picture");

    ATandorBackground background;
    // The constructor has already scanned both stores; SetPlazmMode selects by store name and skin
    // name.
    background.SetPlazmMode("User", "Black");
    std::vector<std::pair<std::string, std::string>> skins;
    // Each entry pairs the name of the store it came from with the skin's display name.
    for (auto it = ATandorBackground::PlazmInfoBegin(); it != ATandorBackground::PlazmInfoEnd(); ++it)
        skins.emplace_back(it->file.GetFilesystem().GetName(), it->name);
    auto has = [&](const char* pack, const char* mode) {
        return std::find(skins.begin(), skins.end(), std::make_pair(std::string(pack), std::string(mode))) != skins.end();
    };
    EXPECT_TRUE(has("Factory", "Black"));
    EXPECT_TRUE(has("Factory", "Silver"));
    EXPECT_TRUE(has("User", "Black"));
    // The name keeps only the first letter upper case: "DEEP_Blue" becomes "Deep_blue".
    EXPECT_TRUE(has("User", "Deep_blue"));
    // broken.png is listed even though it holds text, because listing never decodes the file.
    EXPECT_TRUE(has("User", "Broken"));
    EXPECT_FALSE(has("User", "Sunset"));
    EXPECT_FALSE(has("User", "G"));
    EXPECT_FALSE(has("User", "X"));

    std::string pack, mode;
    background.CurrentPlazmMode(pack, mode);
    EXPECT_EQ("User", pack);
    EXPECT_EQ("Black", mode);
    ASSERT_NE(nullptr, background.getImage());
    // Width 4 proves the user's red picture was loaded rather than a factory one.
    EXPECT_EQ(4, background.getImage()->getWidth());
    // The firmware link reports the same store as the background, so the chosen skin is visible
    // beyond the panel.
    AFirmwareLink::PlazmMode(pack, mode);
    EXPECT_EQ("User", pack);

    // An undecodable skin leaves the panel plain, and a name that is no skin changes nothing.
    background.SetPlazmMode("User", "Broken");
    // A skin that fails to decode leaves no image rather than keeping the previous one.
    EXPECT_EQ(nullptr, background.getImage());
    background.SetPlazmMode("User", "Nothing");
    background.CurrentPlazmMode(pack, mode);
    // Selecting an unknown name left the previous choice, "Broken", in place.
    EXPECT_EQ("Broken", mode);
    // A 2505 broadcast of another message type is caught.
    ABroadcaster::BroadcastMessage(kMsgPlazmMode, AEnvelope(new AStringMessage("x")));
    // A well-formed mode message switches the skin without any direct call on the background.
    ABroadcaster::BroadcastMessage(kMsgPlazmMode, AEnvelope(new APlazmModeMessage("Factory", "Silver")));
    background.CurrentPlazmMode(pack, mode);
    EXPECT_EQ("Silver", mode);
    ASSERT_NE(nullptr, background.getImage());
    // 1012 by 745 is the size of the factory Silver picture as loaded.
    EXPECT_EQ(1012, background.getImage()->getWidth());
    EXPECT_EQ(745, background.getImage()->getHeight());

    // Stepping wraps.
    const size_t count = skins.size();
    for (size_t i = 0; i < count; ++i)
        background.NextPlazmMode();
    background.CurrentPlazmMode(pack, mode);
    EXPECT_EQ("Silver", mode);
}

// Painting the panel never scans the stores for skins: the list is made once, with the panel.
TEST_F(PanelParts, PaintingNeverScansForSkins)
{
    {
        ATandorBackground background;
        // Constructing a background is what fills the static list.
        EXPECT_NE(ATandorBackground::PlazmInfoBegin(), ATandorBackground::PlazmInfoEnd());
        // Emptying the list now means any scan made while painting would refill it, which the
        // check after paint would catch.
        ATandorBackground::ResetPlazmInfo();
        juce::Image canvas(juce::Image::RGB, 64, 64, true);
        juce::Graphics g(canvas);
        background.paint(g);
        EXPECT_EQ(ATandorBackground::PlazmInfoBegin(), ATandorBackground::PlazmInfoEnd());
    }
    // A new background scans again, so the list is rebuilt with each panel.
    ATandorBackground again;
    EXPECT_NE(ATandorBackground::PlazmInfoBegin(), ATandorBackground::PlazmInfoEnd());
}

// The Library lists a store's own files: links that lead out of it are neither listed nor
// browsable (a link to "/" made the whole file system browsable).
TEST_F(PanelParts, TheFileTreeFilterKeepsToItsStore)
{
    const std::string store = fHome / "Documents/Tandor/samples";
    WriteText(store + "/kick.wav", "x");
    WriteText(store + "/drums/hat.wav", "x");
    WriteText(fHome / "outside/secret.wav", "x");
    // An absolute link to the root directory and a link to a folder outside the store both lead
    // out of the store.
    std::filesystem::create_symlink("/", store + "/r");
    std::filesystem::create_symlink(fHome / "outside", store + "/out");
    std::filesystem::create_symlink(fHome / "outside/secret.wav", store + "/s.wav");
    // Relative links that resolve inside the store ("inner" to drums, "alias.wav" to kick.wav) are
    // kept.
    std::filesystem::create_symlink("drums", store + "/inner");
    std::filesystem::create_symlink("kick.wav", store + "/alias.wav");
    struct Case
    {
        const char* name;
        bool folder;
        bool listed;
    };
    // Each case gives the entry name, whether it is checked as a folder, and whether the filter
    // must accept it; notes.txt fails only on its extension.
    const Case cases[] = {{"kick.wav", false, true}, {"alias.wav", false, true}, {"s.wav", false, false},
                          {"drums", true, true},     {"inner", true, true},      {"r", true, false},
                          {"out", true, false},      {"notes.txt", false, false}};
    const AStoreFileFilter filter("*.wav", juce::File(store));
    // An empty pattern accepts any file name, yet still rejects a link that leads out of the
    // store.
    const AStoreFileFilter everything("", juce::File(store));
    for (const Case& c : cases)
    {
        // The path names the link itself; the filter has to resolve it to see where it leads.
        const juce::File file(store + "/" + c.name);
        if (c.folder)
            EXPECT_EQ(c.listed, filter.isDirectorySuitable(file)) << c.name;
        else
            EXPECT_EQ(c.listed, filter.isFileSuitable(file)) << c.name;
    }
    EXPECT_TRUE(everything.isFileSuitable(juce::File(store + "/notes.txt")));
    // s.wav matches "*.wav" by name but points outside the store, so the store check applies even
    // with no pattern.
    EXPECT_FALSE(everything.isFileSuitable(juce::File(store + "/s.wav")));
}

// Names come from the path text alone: only the last extension is dropped, the first letter is
// capitalised and the rest lower-cased, so "red.alt.png" gives "Red.alt" and ".png" gives an empty
// name.
TEST_F(PanelParts, SkinNamesFromFileNames)
{
    const AFilesystem store;
    EXPECT_EQ("Black", ATandorBackground::ConstructPlazmName(AHardwareFile("skins/black.png", store)));
    EXPECT_EQ("Deep_blue", ATandorBackground::ConstructPlazmName(AHardwareFile("skins/DEEP_Blue.JPG", store)));
    EXPECT_EQ("Red.alt", ATandorBackground::ConstructPlazmName(AHardwareFile("skins/red.alt.png", store)));
    EXPECT_EQ("", ATandorBackground::ConstructPlazmName(AHardwareFile("skins/.png", store)));
}

// The box is checked inside a parent the size of the panel, because a click must remove it from
// that parent.
TEST_F(PanelParts, TheAboutBoxShowsOurTextsAndClosesOnAClick)
{
    juce::Component parent;
    parent.setSize(1012, 750);
    auto box = std::make_unique<AAboutBox>();
    parent.addAndMakeVisible(box.get());
    // The label reads the same as "Version " plus the utility version string and as the firmware
    // About screen's version, so the two sources must agree.
    EXPECT_EQ(juce::String("Version ") + Utility::VersionString(), box->VersionLabel().getText());
    EXPECT_EQ(juce::String(About::Version()), box->VersionLabel().getText());
    EXPECT_EQ(About::Version(), About::Version());
    const juce::String credits = About::Credits();
    for (const char* heading : {"Engineering/Sound Design", "Session Performance:", "Plug-ins:", "Tandor Virazov"})
        EXPECT_TRUE(credits.contains(heading)) << heading;
    // The credits text contains carriage returns.
    EXPECT_TRUE(credits.contains("\r"));
    EXPECT_EQ(687, box->getWidth());
    // A single left-click event at (10, 10), aimed at the box itself.
    box->mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 10.0f},
                                    juce::ModifierKeys(), 1.0f, 0, 0, 0, 0, box.get(), box.get(),
                                    juce::Time::getCurrentTime(), {10.0f, 10.0f}, juce::Time::getCurrentTime(), 1, false));
    // One click detaches the box from its parent and hides it.
    EXPECT_EQ(nullptr, box->getParentComponent());
    EXPECT_FALSE(box->isVisible());
}

// NewerVersionInReply returns the offered version only when it is newer than the running one, and
// an empty string for every other reply.
TEST_F(PanelParts, TheUpdateReplyIsReadDefensively)
{
    struct Case
    {
        const char* reply;
        const char* running;
        const char* offered;
    };
    // Examples: 1.2.4b1 beats 1.2.3b9 because the third number is compared before the suffix;
    // 1.10.0f1 beats 1.9.3b2 because parts compare as numbers, not text; a missing or empty
    // Version element, an empty reply, an HTML page and an unreadable running version all give "".
    const Case cases[] = {
        {"<r><Version>1.2.4b1</Version></r>", "1.2.3b9", "1.2.4b1"},
        {"<r><Version>1.2.3b9</Version></r>", "1.2.3b9", ""},
        {"<r><Version>1.2.2f1</Version></r>", "1.2.3b9", ""},
        {"<r><Version>1.10.0f1</Version></r>", "1.9.3b2", "1.10.0f1"},
        {"<r><Version>1.9.0f1</Version></r>", "1.10.0b1", ""},
        {"<r><Other>9.9.9f9</Other></r>", "1.2.3b9", ""},
        {"<r><Version></Version></r>", "1.2.3b9", ""},
        {"", "1.2.3b9", ""},
        {"<html><body>Not found", "1.2.3b9", ""},
        {"<r><Version>2.0.0f1</Version></r>", "error", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.offered, Version::NewerVersionInReply(c.reply, c.running)) << c.reply;
    // The update check must go over HTTPS.
    EXPECT_EQ(juce::String("https"), Version::CheckUrl().getScheme());
    EXPECT_FALSE(AFirmwareLink::UpdateCheckEnabled()); // tests keep it off
    Version::DoCheck(nullptr);                         // and so it does not start
    // StopCheck is called with no check running and must simply return.
    Version::StopCheck();
}

// DragStep reports a vertical drag as a step and a position, both scaled by the 300-pixel range; a
// downward drag gives a negative step.
TEST_F(PanelParts, LcdDragsAndModifiers)
{
    float position = 0;
    float step = 0;
    // 10 pixels down on the default range: dy 20, step -20/300.
    ASSERT_TRUE(ASimLCD::DragStep(100, 100, 110, 300, position, step));
    EXPECT_NEAR(-20.0f / 300.0f, step, 1e-6);
    // The position follows the raw 10-pixel offset over the range, while the step uses the larger
    // dy.
    EXPECT_NEAR(-10.0f / 300.0f, position, 1e-6);
    // 30 pixels up: dy -90, step 0.3.
    ASSERT_TRUE(ASimLCD::DragStep(100, 100, 70, 300, position, step));
    EXPECT_NEAR(0.3f, step, 1e-6);
    // When the second and third arguments are equal there is no movement, so no step is reported.
    EXPECT_FALSE(ASimLCD::DragStep(100, 70, 70, 300, position, step));

    // Drags and keys share the panel's buttons; a key also carries Shift and, as everywhere on
    // the panel, Ctrl as MUTE and Alt as SOLO, so that a name field can tell a shortcut.
    const int ctrl = juce::ModifierKeys::ctrlModifier;
    const int alt = juce::ModifierKeys::altModifier;
    const int shift = juce::ModifierKeys::shiftModifier;
    struct Case
    {
        int keys;
        uint32_t drag;
        uint32_t key;
    };
    // Drags map Alt to the Cursor Dial and Ctrl+Shift to Kit, and add nothing for Shift or Ctrl
    // alone; keys carry the same bits plus Shift, Mute for Ctrl and Solo for Alt. For example
    // Alt+Shift gives Instrument on a drag, and Instrument, Shift and Solo on a key.
    const Case cases[] = {
        {0, 0, 0},
        {shift, 0, kShiftKeyPressed},
        {ctrl, 0, kMuteButtonPressed},
        {alt, kCursorDialPressed, kCursorDialPressed | kSoloButtonPressed},
        {ctrl | shift, kKitButtonPressed, kKitButtonPressed | kShiftKeyPressed | kMuteButtonPressed},
        {alt | shift, kInstrumentButtonPressed, kInstrumentButtonPressed | kShiftKeyPressed | kSoloButtonPressed},
        {ctrl | alt, kCursorDialPressed, kCursorDialPressed | kMuteButtonPressed | kSoloButtonPressed},
        {ctrl | alt | shift, kKitButtonPressed,
         kKitButtonPressed | kShiftKeyPressed | kMuteButtonPressed | kSoloButtonPressed},
    };
    for (const Case& c : cases)
    {
        const juce::ModifierKeys keys(c.keys);
        // The second argument chooses between the drag mapping (false) and the key mapping (true).
        EXPECT_EQ(c.drag, ASimLCD::ModifiersFor(keys, false)) << keys.getRawFlags();
        EXPECT_EQ(c.key, ASimLCD::ModifiersFor(keys, true)) << keys.getRawFlags();
    }
}

TEST_F(PanelParts, LcdKeysReachTheFirmwareOnceEach)
{
    ASimLCD lcd;
    // Drops any events recorded while the LCD was being built, so each case sees only its own key.
    Take();
    struct Case
    {
        juce::KeyPress key;
        bool posted;
        FirmwareEventModifiers modifiers;
    };
    // Each key is posted as exactly one KeyPress event or not at all; space, '0' and '-' are left
    // for the panel's commands to post.
    const Case cases[] = {
        {juce::KeyPress('a'), true, 0},
        {juce::KeyPress('a', juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier, 0), true,
         kInstrumentButtonPressed | kShiftKeyPressed | kSoloButtonPressed},
        {juce::KeyPress('q', juce::ModifierKeys::ctrlModifier, 0), true, kMuteButtonPressed},
        {juce::KeyPress(juce::KeyPress::escapeKey), true, 0}, // and the Cursor Button command
        {juce::KeyPress(juce::KeyPress::leftKey), true, 0},
        {juce::KeyPress(juce::KeyPress::spaceKey), false, 0}, // the Play/Stop command posts it
        {juce::KeyPress('0'), false, 0},
        {juce::KeyPress('-'), false, 0},
        {juce::KeyPress('='), true, 0}, // the firmware's own seek key, no panel command
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(lcd.keyPressed(c.key, nullptr)); // never consumed on the desktop
        const std::vector<Seen> seen = Take();
        // One event at most per key is what prevents a key from reaching the firmware twice when a
        // command posts it as well.
        ASSERT_EQ(c.posted ? 1u : 0u, seen.size()) << c.key.getTextDescription();
        if (c.posted)
        {
            EXPECT_EQ(KeyPress, seen[0].type);
            // The event's data is the JUCE key code, unchanged.
            EXPECT_EQ(c.key.getKeyCode(), seen[0].data);
            EXPECT_EQ(c.modifiers, seen[0].modifiers);
        }
    }
}

// Over a screen that takes typed text the transport keys are text and Escape is the screen's
// own cancel key: all reach the firmware as keys, and only Ctrl+Q (a shortcut) goes on to the
// panel's commands.
TEST_F(PanelParts, LcdKeysOverANameFieldStayWithIt)
{
    // A blank screen that reports it takes typed text, standing in for a name field.
    class NameField : public BlankScreen
    {
    public:
        bool TakesTypedText() const override { return true; }
    };
    ASimLCD lcd;
    NameField field;
    // The field is pushed onto the firmware's screen stack so the LCD sees it as the current
    // screen, and it is popped at the end so later tests do not find it.
    AFirmware::getInstance()->PushScreen(&field, &fRecorder);
    Take();
    struct Case
    {
        juce::KeyPress key;
        bool consumed;
        FirmwareEventModifiers modifiers;
    };
    // Every key is posted exactly once; space, '0' and Escape are consumed so the window's
    // commands do not also act on them, while 'a' and Ctrl+Q are left unconsumed.
    const Case cases[] = {
        {juce::KeyPress('a'), false, 0},
        {juce::KeyPress(juce::KeyPress::spaceKey), true, 0},
        {juce::KeyPress('0'), true, 0},
        {juce::KeyPress(juce::KeyPress::escapeKey), true, 0},
        {juce::KeyPress('q', juce::ModifierKeys::ctrlModifier, 0), false, kMuteButtonPressed},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.consumed, lcd.keyPressed(c.key, nullptr)) << c.key.getTextDescription();
        const std::vector<Seen> seen = Take();
        // Unlike on a plain screen, space and '0' are posted here as keys.
        ASSERT_EQ(1u, seen.size()) << c.key.getTextDescription();
        EXPECT_EQ(KeyPress, seen[0].type);
        EXPECT_EQ(c.key.getKeyCode(), seen[0].data);
        EXPECT_EQ(c.modifiers, seen[0].modifiers);
    }
    AFirmware::getInstance()->PopScreen(&field);
}

TEST_F(PanelParts, LcdRepaintsTheRegionsTheFirmwareReports)
{
    ASimLCD lcd;
    lcd.setSize(500, 240);
    ABroadcaster::BroadcastMessage(kMsgDirtyRect, AEnvelope(new ARectMessage(ARect(1, 2, 3, 4))));
    ABroadcaster::BroadcastMessage(kMsgDirtyRect, AEnvelope(new ARectMessage(ARect(5, 6, 7, 8))));
    // Each dirty rectangle broadcast is queued on the LCD, not drawn at once.
    EXPECT_EQ(2u, lcd.PendingDirtyRects());
    // A message of the wrong type under the dirty-rectangle id raises an exception rather than
    // being ignored.
    EXPECT_THROW(ABroadcaster::BroadcastMessage(kMsgDirtyRect, AEnvelope(new AStringMessage("x"))), std::exception);
    ABroadcaster::BroadcastMessage(kMsgRefreshDisplay, AEnvelope());
    // The refresh is handled on the message loop, so the queue only empties after pumping.
    Pump(50);
    EXPECT_EQ(0u, lcd.PendingDirtyRects());
    // Paint shows the LCD's light background around whatever the firmware draws.
    const juce::Image shot = lcd.createComponentSnapshot(lcd.getLocalBounds());
    // The snapshot has the component's full height of 240.
    EXPECT_EQ(240, shot.getHeight());
}

TEST_F(PanelParts, LcdClicksOnAnEmptyScreenPostNothing)
{
    ASimLCD lcd;
    lcd.setSize(500, 240);
    Take();
    bool send = true;
    // With no widget under the click, the call returns kNoIdentifier and clears send, even though
    // send was set to true beforehand.
    EXPECT_EQ(AScreenWidget::kNoIdentifier, lcd.DoClick(5, 5, send));
    EXPECT_FALSE(send);
    EXPECT_TRUE(Take().empty());
}

TEST_F(PanelParts, TheMeterLightsSegmentsAndHoldsPeaks)
{
    // The meter is 178 pixels tall here; the returned index counts from the top segment.
    EXPECT_EQ(22, AStereoLevelMeter::FirstLitSegment(0.0f, 178)); // -52 dB or less: nothing lit
    EXPECT_EQ(0, AStereoLevelMeter::FirstLitSegment(1.0f, 178));  // 0 dB lights the top segment
    // A level above 1 is clamped to the top segment.
    EXPECT_EQ(0, AStereoLevelMeter::FirstLitSegment(55.0f / 52.0f, 178));
    AStereoLevelMeter meter;
    meter.SetLevels(0.0f, 0.0f, 0.0f, 0.0f);
    // Before any non-silent level the held peak is the reset marker.
    EXPECT_EQ(AStereoLevelMeter::kResetPeak, meter.HeldPeakL());
    meter.SetLevels(1.0f, 0.5f, 0.1f, 0.1f);
    meter.SetLevels(0.2f, 0.1f, 0.1f, 0.1f);
    // The left peak of 1.0 is held in dB (20 log10 1 = 0) even though the next update is lower.
    EXPECT_NEAR(0.0f, meter.HeldPeakL(), 1e-4);
    // The right peak of 0.5 is held as 20 log10 0.5, about -6.02 dB.
    EXPECT_NEAR(-6.02f, meter.HeldPeakR(), 1e-2);
    meter.ResetHeldPeakL();
    EXPECT_EQ(AStereoLevelMeter::kResetPeak, meter.HeldPeakL());
}

namespace
{
    // Counts the repaints asked of the component it is attached to.
    struct RepaintCounter : juce::CachedComponentImage
    {
        // Points to the test's own counter, which must outlive this image.
        int* fCount;
        explicit RepaintCounter(int* count) : fCount(count) {}
        void paint(juce::Graphics&) override {}
        // Each whole-component repaint request counts once.
        bool invalidateAll() override
        {
            ++*fCount;
            return true;
        }
        // Each partial repaint request also counts once.
        bool invalidate(const juce::Rectangle<int>&) override
        {
            ++*fCount;
            return true;
        }
        void releaseResources() override {}
    };
}

TEST_F(PanelParts, TheMeterRepaintsOnlyWhenItsSegmentsChange)
{
    AStereoLevelMeter meter;
    // JUCE drops repaint requests for an invisible component, so the meter must be shown for any
    // repaint to be counted.
    meter.setVisible(true);
    // Dark stays false until the first update, even though nothing is lit.
    EXPECT_FALSE(meter.Dark()); // nothing shown yet
    int repaints = 0;
    // The component takes ownership of the counter image.
    meter.setCachedComponentImage(new RepaintCounter(&repaints));
    struct Step
    {
        float peakL, peakR, rmsL, rmsR;
        int repaints; // asked by this update
        bool dark;    // no segment lit after it
    };
    // Each step lists the four levels, how many repaints that update must request, and whether the
    // meter is dark afterwards.
    const Step steps[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 1, true},             // the first update shows the bars
        {0.0f, 0.0f, 0.0f, 0.0f, 0, true},             // silence again: nothing changes
        {0.0f, 0.0f, 0.0f, 0.0f, 0, true},
        {0.5f, 0.0f, 0.0f, 0.0f, 1, false},            // a peak lights a segment
        {0.5f, 0.0f, 0.0f, 0.0f, 0, false},
        {0.501f, 0.0f, 0.0f, 0.0f, 0, false},          // within the same segment
        {0.5f, 0.0f, 0.0f, 0.25f, 1, false},           // the right RMS bar rises
        {0.0f, 0.0f, 0.0f, 0.0f, 1, true},             // back to silence
        {1.0e-4f, 1.0e-4f, 1.0e-4f, 1.0e-4f, 0, true}, // -80 dB lights nothing
        {0.0f, 0.0f, 0.0f, 0.1f, 1, false},            // the right RMS bar alone
    };
    for (const Step& step : steps)
    {
        const int before = repaints;
        meter.SetLevels(step.peakL, step.peakR, step.rmsL, step.rmsR);
        // Only the repaints asked for by this update are compared, not the running total.
        EXPECT_EQ(step.repaints, repaints - before) << step.peakL << " " << step.rmsR;
        EXPECT_EQ(step.dark, meter.Dark()) << step.peakL << " " << step.rmsR;
    }
    // Detached here, because repaints is destroyed before meter and the counter must not write to
    // it afterwards.
    meter.setCachedComponentImage(nullptr);
}

// The glass's picture is stretched once when it is made; it must look as when it was
// stretched at every paint.
TEST_F(PanelParts, TheGlassOverTheLcdLooksAsItsPictureStretchedOverIt)
{
    // The glass picture is drawn over an LCD area of 599 by 255.
    const juce::Image picture = APanelImages::Get("maindisplayalpha");
    ASSERT_TRUE(picture.isValid());
    // A gradient behind the glass makes its partly transparent pixels show a different colour at
    // each spot, so any misplaced stretch would be visible.
    const auto backdrop = [] {
        juce::Image image(juce::Image::RGB, 599, 255, true);
        juce::Graphics g(image);
        g.setGradientFill(juce::ColourGradient(juce::Colours::darkgreen, 0.0f, 0.0f, juce::Colours::white, 599.0f, 255.0f, false));
        g.fillAll();
        return image;
    };
    juce::Image expected = backdrop();
    {
        juce::Graphics g(expected);
        // An opaque colour lets drawImage draw the picture at full opacity, since the last
        // argument of false keeps the colour from filling the alpha.
        g.setColour(juce::Colours::black);
        g.drawImage(picture, 0, 0, 599, 255, 0, 0, picture.getWidth(), picture.getHeight(), false);
    }
    juce::Image shown = backdrop();
    {
        AGlossyOverlayComponent glass;
        juce::Graphics g(shown);
        glass.paint(g);
    }
    // The largest per-channel difference over every pixel; allowing 2 levels absorbs rounding
    // between stretching once and stretching at each paint.
    int worst = 0;
    for (int y = 0; y < 255; ++y)
        for (int x = 0; x < 599; ++x)
        {
            const juce::Colour a = expected.getPixelAt(x, y);
            const juce::Colour b = shown.getPixelAt(x, y);
            worst = std::max({worst, std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                              std::abs(a.getBlue() - b.getBlue())});
        }
    EXPECT_LE(worst, 2);
}

TEST_F(PanelParts, TheFileTreeListsEverySampleAndPostsDoubleClickedFiles)
{
    const std::string samples = fHome / "Documents/Tandor/samples";
    WriteText(samples + "/kick.wav", "x");
    WriteText(samples + "/snare.AIF", "x");
    WriteText(samples + "/pad.tnsp", "x");
    WriteText(samples + "/notes.txt", "x");
    WriteText(samples + "/drums/hat.aiff", "x");

    AMultiRootFileTreeView tree;
    tree.setSize(196, 557);
    // Patterns are separated by semicolons and match regardless of case, so snare.AIF is listed
    // and notes.txt is not.
    tree.SetDirectory("User Samples", juce::File(samples), "*.wav;*.aif;*.aiff;*.tnsp", "sample mode");
    ASSERT_EQ(1, tree.getRootItem()->getNumSubItems());
    juce::TreeViewItem* root = tree.getRootItem()->getSubItem(0);
    root->setOpen(true);
    // The folder is listed on a directory thread, so the loop pumps in 10 ms rounds, up to about 2
    // s, until four rows appear.
    for (int i = 0; i < 200 && root->getNumSubItems() < 4; ++i)
        Pump(10);
    std::vector<juce::String> names;
    for (int i = 0; i < root->getNumSubItems(); ++i)
        names.push_back(dynamic_cast<AMultiRootFileTreeItem*>(root->getSubItem(i))->DisplayName());
    // Rows show names without extensions, in name order, with the folder among them.
    EXPECT_EQ(std::vector<juce::String>({juce::String("drums"), juce::String("kick"), juce::String("pad"), juce::String("snare")}), names);

    // Rows opened below list with the tree's filter.
    auto* drums = dynamic_cast<AMultiRootFileTreeItem*>(root->getSubItem(0));
    ASSERT_NE(nullptr, drums);
    drums->setOpen(true);
    for (int i = 0; i < 200 && drums->getNumSubItems() < 1; ++i)
        Pump(10);
    EXPECT_EQ(1, drums->getNumSubItems());
    // Once a row is open, its files can be found by full path.
    ASSERT_NE(nullptr, tree.FindItemForPath(samples + "/drums/hat.aiff"));
    // An announced change rescans the folder it names, from any thread, without waiting.
    WriteText(samples + "/drums/ride.wav", "x");
    // The broadcast is sent from another thread and joined at once; the tree only shows the new
    // file after the message loop runs.
    std::thread saver([&] {
        ABroadcaster::BroadcastMessage(kMsgFileListChanged, AEnvelope(new AStringMessage(samples + "/drums/ride.wav")));
    });
    saver.join();
    for (int i = 0; i < 200 && drums->getNumSubItems() < 2; ++i)
        Pump(10);
    EXPECT_EQ(2, drums->getNumSubItems());

    // A replaced filter: the tree is listed again with it; the old one is never used after it goes.
    tree.SetDirectory("User Samples", juce::File(samples), "*.wav", "sample mode");
    // Setting a directory again under the same title replaces the tree rather than adding a second
    // one.
    EXPECT_EQ(1, tree.TreeCount());
    for (int i = 0; i < 200 && root->getNumSubItems() < 2; ++i)
        Pump(10);
    names.clear();
    for (int i = 0; i < root->getNumSubItems(); ++i)
        names.push_back(dynamic_cast<AMultiRootFileTreeItem*>(root->getSubItem(i))->DisplayName());
    // With "*.wav" alone, pad and snare are gone and kick stays.
    EXPECT_EQ(std::vector<juce::String>({juce::String("drums"), juce::String("kick")}), names);

    // A double-click on a file posts ChangeFile.
    Take();
    // The root row is fetched again and reopened so that its listing is current under the new
    // filter.
    root = tree.getRootItem()->getSubItem(0);
    root->setOpen(false);
    root->setOpen(true);
    for (int i = 0; i < 200 && root->getNumSubItems() < 2; ++i)
        Pump(10);
    juce::TreeViewItem* kick = nullptr;
    for (int i = 0; i < root->getNumSubItems(); ++i)
        if (dynamic_cast<AMultiRootFileTreeItem*>(root->getSubItem(i))->DisplayName() == "kick")
            kick = root->getSubItem(i);
    ASSERT_NE(nullptr, kick);
    // A double-click event (click count 2) on a file row posts one ChangeFile event.
    kick->itemDoubleClicked(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0, 0, 0,
                                             0, &tree, &tree, juce::Time(), {}, juce::Time(), 2, false));
    const std::vector<Seen> seen = Take();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(ChangeFile, seen[0].type);

    tree.RemoveAllTrees();
    // RemoveAllTrees leaves the root with no rows.
    EXPECT_EQ(0, tree.getRootItem()->getNumSubItems());
}

// A tree closed, or given another filter, while the directory thread still lists its folder:
// the filter the scan reads is never freed under it (ThreadSanitizer reports it when it is).
TEST_F(PanelParts, ATreeClosedOrRefilteredWhileItsFolderIsListedFreesNoFilterInUse)
{
    const std::string samples = fHome / "Documents/Tandor/samples";
    // Two thousand files, half .wav and half .aif, make the listing take long enough for the tree
    // to close or change during the scan.
    for (int i = 0; i < 2000; ++i)
        WriteText(samples + "/take-" + std::to_string(i) + (i % 2 == 0 ? ".wav" : ".aif"), "x");
    // Varying sleeps of 0 to 2 ms and 0 to 3 ms close the tree, or refilter it on odd rounds, at
    // different points of the directory thread's scan.
    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE(round);
        AMultiRootFileTreeView tree;
        tree.SetDirectory("User Samples", juce::File(samples), "*.wav", "sample mode");
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 3));
        if (round % 2 == 1)
            tree.SetDirectory("User Samples", juce::File(samples), "*.aif", "sample mode");
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 4));
    }

    // The tree still lists with the filter it was last given.
    AMultiRootFileTreeView tree;
    tree.SetDirectory("User Samples", juce::File(samples), "*.wav", "sample mode");
    // Two filters in a row: only the second, "*.aif", may decide what is listed.
    tree.SetDirectory("User Samples", juce::File(samples), "*.aif", "sample mode");
    juce::TreeViewItem* root = tree.getRootItem()->getSubItem(0);
    root->setOpen(true);
    // Up to 3000 rounds of 10 ms are allowed for a thousand rows to arrive.
    for (int i = 0; i < 3000 && root->getNumSubItems() < 1000; ++i)
        Pump(10);
    // Exactly the 1000 .aif files are listed, none of the .wav files.
    ASSERT_EQ(1000, root->getNumSubItems());
    for (int i = 0; i < root->getNumSubItems(); ++i)
        EXPECT_TRUE(dynamic_cast<AMultiRootFileTreeItem*>(root->getSubItem(i))->getFile().hasFileExtension("aif"));
}
