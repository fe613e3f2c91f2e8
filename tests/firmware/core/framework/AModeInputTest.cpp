// How modes take the shared controls: the cursor dial and steps, the data wheel and its
// scaler, LCD clicks, computer keys and held computer keys, routed to the right mode.

#include "ModeTestSupport.h"

#include "engine/core/facade/CorePluginMode.h"
#include "firmware/core/events/AHostKeyboard.h"
#include "firmware/lcd/widgets/AScreenWidget.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <limits>
#include <set>

using namespace ModeTest;

namespace
{
    // Each test starts from a closed firmware with fMode active, and ends by forcing the mode out
    // and closing everything again.
    class InputTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            CloseEverything();
            fMode.Activate();
        }
        void TearDown() override
        {
            fMode.Deactivate(true);
            CloseEverything();
        }
        RecordingMode fMode;
    };

    // Keys held as the test says.
    class TestKeyboard : public AHostKeyboard
    {
    public:
        // Installs itself as the host keyboard while alive and clears it on destruction. A second
        // instance would overwrite the first and then clear it.
        TestKeyboard() { AModeController::SetHostKeyboard(this); }
        ~TestKeyboard() override { AModeController::SetHostKeyboard(nullptr); }
        // A key counts as held only if the test put it in fDown.
        bool IsKeyDown(int key) const override { return fDown.count(key) != 0; }
        FirmwareEventModifiers CurrentModifiers() const override { return fModifiers; }
        std::set<int> fDown;
        FirmwareEventModifiers fModifiers = kNoModifiers;
    };

    // Realtime pad events seen by the mode, and the queued ones after dispatch.
    class PadMode : public RecordingMode
    {
    public:
        using RecordingMode::RecordingMode;
        // Records pad presses as 100 + pad and releases as 200 + pad, and declines every event.
        bool HandleRealtimeEventImpl(const AFirmwareEvent& event) override
        {
            if (event.Type() == PadPress || event.Type() == PadRelease)
            {
                const PadInfo* info = static_cast<const PadInfo*>(event.Data());
                fRealtime.push_back((event.Type() == PadPress ? 100 : 200) + info->pad);
            }
            return false;
        }
        std::vector<int> fRealtime;
    };

}

// ---- Cursor ----

TEST_F(InputTest, TheCursorDialSpreadsOverAllFourSoftKeys)
{
    struct Case
    {
        float position;
        int index;
    };
    // The dial position is split into four equal quarters: 0.24 gives 0, 0.25 gives 1, 0.74 gives
    // 2 and 0.75 gives 3. Positions past either end land on the nearest end, 0 or 3, and NaN gives
    // 0.
    const Case cases[] = {{0.0f, 0}, {0.24f, 0}, {0.25f, 1}, {0.5f, 2}, {0.74f, 2}, {0.75f, 3}, {1.0f, 3},
                          {1.5f, 3}, {-0.5f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position);
        fMode.fSelections.clear();
        Dispatch(Event(Cursor, new float(c.position)));
        EXPECT_EQ(std::vector<int>({c.index}), fMode.fSelections);
    }
    // A mode with other slots: the dial still reaches both ends.
    fMode.fMin = -2;
    fMode.fMax = 5;
    fMode.fSelections.clear();
    Dispatch(Event(Cursor, new float(0.0f)));
    Dispatch(Event(Cursor, new float(1.0f)));
    EXPECT_EQ(std::vector<int>({-2, 5}), fMode.fSelections);
}

// A step is added to the selected index with no clamping: 3 + 1 = 4 and 0 − 1 = −1 both reach the
// mode.
TEST_F(InputTest, CursorStepsAreNotClamped)
{
    fMode.fSelected = 3;
    Dispatch(Event(CursorStep, AFirmwareEvent::IntData(1)));
    fMode.fSelected = 0;
    Dispatch(Event(CursorStep, AFirmwareEvent::IntData(-1)));
    EXPECT_EQ(std::vector<int>({4, -1}), fMode.fSelections);
}

// ---- Data ----

TEST(AModeInput, CalculateNewIndex)
{
    struct Case
    {
        int current;
        int count;
        float position;
        float delta;
        bool relative;
        bool wrap;
        int index;
    };
    // A relative move adds the delta and clamps to 0..count−1 unless wrap is set. From 5, a delta
    // of 4 clamps to 7 but wraps to 1; from 0, −17 wraps to 7, and 1e30 clamps to 7. An absolute
    // move scales the position, so 1.0 gives 7 and 0.0 gives 0. An empty list gives −1.
    const Case cases[] = {
        {5, 8, 0.0f, 2.7f, true, false, 7},  {5, 8, 0.0f, 4.0f, true, false, 7}, {5, 8, 0.0f, 4.0f, true, true, 1},
        {0, 8, 0.0f, -1.0f, true, true, 7},  {0, 8, 0.0f, -1.0f, true, false, 0}, {3, 8, 1.0f, 0.0f, false, false, 7},
        {3, 8, 0.0f, 0.0f, false, false, 0}, {3, 0, 0.5f, 1.0f, true, true, -1},  {0, 8, 0.0f, -17.0f, true, true, 7},
        {0, 8, 0.0f, 1.0e30f, true, false, 7}};
    RecordingMode mode;
    for (const Case& c : cases)
    {
        const DataInfo info(c.position, c.delta);
        EXPECT_EQ(c.index, mode.CalculateNewIndex(c.current, c.count, &info, c.relative, c.wrap))
            << c.current << " " << c.count << " " << c.position << " " << c.delta;
    }
}

TEST(AModeInput, TheDataStepScaler)
{
    struct Case
    {
        const char* what;
        AProperty::PropertyUnits units;
        FirmwareEventModifiers modifiers;
        uint32_t when;
        bool relativeBefore;
        float value;
        float delta;
        float expected;
        bool relativeAfter;
    };
    const FirmwareEventModifiers shift = kShiftKeyPressed;
    const FirmwareEventModifiers dial = kCursorDialPressed;
    // Step units turn a ±0.3 delta into ±1, or ±10 with shift. Semitones with shift step by 12,
    // and decibels with the cursor dial pressed step by 6. A level drag passes through unchanged
    // and stays absolute, but shift turns it into a step of 1.
    const Case cases[] = {
        {"step", AProperty::kStepUnits, 0, 0, true, 0, 0.3f, 1, true},
        {"step, shift", AProperty::kStepUnits, shift, 0, true, 0, 0.3f, 10, true},
        {"step down", AProperty::kStepUnits, 0, 0, false, 0, -0.3f, -1, true},
        {"decibel drag", AProperty::kDecibelUnits, 0, 0, false, 0, -0.02f, -1, true},
        {"decibel, dial pressed", AProperty::kDecibelUnits, dial, 0, false, 0, -0.02f, -6, true},
        {"semitone, shift", AProperty::kSemitoneUnits, shift, 0, true, 0, 0.5f, 12, true},
        {"level drag", AProperty::kLevelUnits, 0, 0, false, 0, 0.37f, 0.37f, false},
        {"level, shift", AProperty::kLevelUnits, shift, 0, false, 0, -0.37f, -1, true},
        {"pan, dial pressed", AProperty::kPanUnits, dial, 0, false, 0, 0.2f, 1, true},
        {"fraction up from 120.4", AProperty::kFractionalUnits, 0, 0, true, 120.4f, 1, 0.6f, true},
        {"fraction down from 120.4", AProperty::kFractionalUnits, 0, 0, true, 120.4f, -1, -0.4f, true},
        {"fraction up from 120", AProperty::kFractionalUnits, 0, 0, true, 120, 0.2f, 1, true},
        {"fraction down from 120", AProperty::kFractionalUnits, 0, 0, true, 120, -0.2f, -1, true},
        {"fraction, shift, relative", AProperty::kFractionalUnits, shift, 0, true, 120, 1, 0.01f, true},
        {"fraction, shift, absolute", AProperty::kFractionalUnits, shift, 0, false, 120, -1, -0.1f, true},
        {"fraction, shift, zero counts down", AProperty::kFractionalUnits, shift, 0, true, 120, 0, -0.01f, true},
        {"frames at 130", AProperty::kSampleFrameUnits, 0, 130, false, 0, 1, 0.01f, false},
        {"frames at 10", AProperty::kSampleFrameUnits, 0, 10, false, 0, 1, 1, false},
        {"frames at 300", AProperty::kSampleFrameUnits, 0, 300, false, 0, 1, 0.0001f, false},
        {"frames at 5", AProperty::kSampleFrameUnits, 0, 5, false, 0, 1, 1, false},
        {"frames of a drag", AProperty::kSampleFrameUnits, 0, 0, false, 0, 1, 0.0001f, false},
        {"frames at 130, shift", AProperty::kSampleFrameUnits, shift, 130, false, 0, 1, 0.1f, false},
        {"frames stepped", AProperty::kSampleFrameUnits, 0, 130, true, 0, 3, 3, true},
        {"frames stepped, shift", AProperty::kSampleFrameUnits, shift, 130, true, 0, 3, 30, true},
    };
    RecordingMode mode;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DataInfo info(0.5f, c.delta);
        bool relative = c.relativeBefore;
        // The call names the base class, so no RecordingMode override can change the result.
        // `relative` is both an input and an output.
        mode.AModeController::ScaleDataStepEventInfo(&info, c.modifiers, c.when, relative, c.units, c.value, true);
        EXPECT_NEAR(c.expected, info.delta, 1e-5f);
        EXPECT_EQ(c.relativeAfter, relative);
    }
}

// With step units, a drag of 0.3 becomes a relative step of 1 and keeps its position of 0.25. A
// DataStep of −1 with shift becomes −10.
TEST_F(InputTest, DataEventsReachTheSelectedPropertyScaled)
{
    fMode.fUnits = AProperty::kStepUnits;
    Dispatch(Event(Data, new DataInfo(0.25f, 0.3f)));
    Dispatch(Event(DataStep, new DataInfo(0.0f, -1.0f), kShiftKeyPressed));
    // Only the kDataDialRotation modifier marks a DataStep as a rotation.
    Dispatch(Event(DataStep, new DataInfo(0.0f, 1.0f), kDataDialRotation));
    ASSERT_EQ(3u, fMode.fData.size());
    // A drag: absolute before scaling, a step afterwards, and always a rotation.
    EXPECT_FLOAT_EQ(0.25f, fMode.fData[0].position);
    EXPECT_FLOAT_EQ(1.0f, fMode.fData[0].delta);
    EXPECT_TRUE(fMode.fData[0].relative);
    EXPECT_TRUE(fMode.fData[0].rotation);
    EXPECT_FLOAT_EQ(-10.0f, fMode.fData[1].delta);
    EXPECT_FALSE(fMode.fData[1].rotation);
    EXPECT_TRUE(fMode.fData[2].rotation);
    // Declined data leaves its payload to the dispatcher, which frees it.
    fMode.fTakesData = false;
    // With fTakesData cleared the mode declines, and DistributeEvent reports false.
    EXPECT_FALSE(Firmware().DistributeEvent(Event(Data, new DataInfo(0.5f, 0.5f))));
}

// ---- Clicks and soft keys ----

TEST_F(InputTest, ClicksOnTheLcdSelectRowsAndPressSoftKeys)
{
    // A negative click identifier selects that row, and a non-negative one presses the soft key
    // with that number. kNoIdentifier reaches neither list.
    Dispatch(Event(MouseDown, AFirmwareEvent::IntData(-2)));
    Dispatch(Event(MouseDown, AFirmwareEvent::IntData(2)));
    Dispatch(Event(MouseDown, AFirmwareEvent::IntData(AScreenWidget::kNoIdentifier)));
    EXPECT_EQ(std::vector<int>({-2}), fMode.fSelections);
    EXPECT_EQ(std::vector<int>({2}), fMode.fSoftKeys); // as the soft key itself would
    // The empty click still counts as handled.
    EXPECT_TRUE(Firmware().DistributeEvent(Event(MouseDown, AFirmwareEvent::IntData(AScreenWidget::kNoIdentifier))));
}

// A child that has been taken gets every control first, and the parent records no events at all.
TEST_F(InputTest, InputGoesToTheChildAndWhatItDeclinesToItsParent)
{
    RecordingMode child(AModeController::System, nullptr, "child");
    ASSERT_TRUE(fMode.ActivateChildController(&child));
    EXPECT_EQ("child", LcdTitle());

    // The dial at 1.0 selects the child's slot 3.
    Dispatch(Event(Cursor, new float(1.0f)));
    Dispatch(Event(Data, new DataInfo(0.5f, 0.1f)));
    Dispatch(Event(FunctionButton, AFirmwareEvent::IntData(1)));
    Dispatch(Event(::BankUp));
    Dispatch(Event(MouseDown, AFirmwareEvent::IntData(-3)));
    Dispatch(Event(MouseDown, AFirmwareEvent::IntData(0)));
    EXPECT_EQ(std::vector<int>({3, -3}), child.fSelections);
    EXPECT_EQ(1u, child.fData.size());
    EXPECT_EQ(std::vector<int>({1, 0}), child.fSoftKeys);
    EXPECT_EQ(1u, child.BankIndex());
    EXPECT_TRUE(fMode.fEvents.empty());

    // What the child declines goes on down the stack to its parent.
    child.fDeclines = {::BankUp, FunctionButton};
    // Declined events reach the parent: its bank moves from 0 to 1 and its soft key 3 is pressed,
    // while the child's bank stays at 1.
    Dispatch(Event(::BankUp));
    Dispatch(Event(FunctionButton, AFirmwareEvent::IntData(3)));
    EXPECT_EQ(1u, child.BankIndex());
    EXPECT_EQ(1u, fMode.BankIndex());
    EXPECT_EQ(std::vector<int>({3}), fMode.fSoftKeys);

    // The child gone, everything reaches the parent again.
    fMode.DeleteChildController();
    Dispatch(Event(Cursor, new float(0.0f)));
    EXPECT_EQ(std::vector<int>({0}), fMode.fSelections);
    EXPECT_EQ("mode", LcdTitle());
}

// ---- Computer keys ----

TEST_F(InputTest, TheFirmwaresKeysMoveTheCursorAndStepTheData)
{
    // Tab moves the selection forward from 0 to 1, and shift-tab moves it back to 0.
    Dispatch(Event(KeyPress, AFirmwareEvent::IntData(juce::KeyPress::tabKey)));
    Dispatch(Event(KeyPress, AFirmwareEvent::IntData(juce::KeyPress::tabKey), kShiftKeyPressed));
    EXPECT_EQ(std::vector<int>({1, 0}), fMode.fSelections);

    fMode.fUnits = AProperty::kStepUnits;
    // The arrow keys become data steps: under step units, up with shift gives +10 and down gives
    // −1.
    Dispatch(Event(KeyPress, AFirmwareEvent::IntData(juce::KeyPress::upKey), kShiftKeyPressed));
    Dispatch(Event(KeyPress, AFirmwareEvent::IntData(juce::KeyPress::downKey)));
    ASSERT_EQ(2u, fMode.fData.size());
    EXPECT_FLOAT_EQ(10.0f, fMode.fData[0].delta); // the key's modifiers travel with the step
    EXPECT_FLOAT_EQ(-1.0f, fMode.fData[1].delta);

    // An unmapped key is refused, and nothing is queued.
    const size_t queued = Firmware().PendingEventCount();
    EXPECT_FALSE(Firmware().HandleKeyPress(Event(KeyPress, AFirmwareEvent::IntData('x'))));
    EXPECT_EQ(queued, Firmware().PendingEventCount());
}

TEST_F(InputTest, TransportKeysAreHandledByTheModeAtOnce)
{
    struct Case
    {
        int key;
        FirmwareEventType type;
    };
    // Each transport key is handled inside HandleEvent: the mode sees the KeyPress and then the
    // transport event it maps to, and the pending queue stays empty. Pairs such as '=' and '+',
    // '-' and '_', or '0' and ')' map to the same event.
    const Case cases[] = {{juce::KeyPress::stopKey, Stop},
                          {'=', SeekForward},
                          {'+', SeekForward},
                          {juce::KeyPress::numberPadAdd, SeekForward},
                          {'-', SeekBackward},
                          {'_', SeekBackward},
                          {juce::KeyPress::rewindKey, SeekBackward},
                          {'0', SeekToBeginning},
                          {')', SeekToBeginning},
                          {juce::KeyPress::numberPad0, SeekToBeginning}};
    for (const Case& c : cases)
    {
        fMode.fEvents.clear();
        fMode.HandleEvent(Event(KeyPress, AFirmwareEvent::IntData(c.key)));
        EXPECT_EQ(std::vector<FirmwareEventType>({KeyPress, c.type}), fMode.fEvents) << c.key;
        EXPECT_EQ(0u, Firmware().PendingEventCount()); // nothing queued
    }
    // In plug-in mode the host owns the transport: space is not taken.
    if (Core::IsPluginMode())
    {
        EXPECT_FALSE(fMode.HandleEvent(Event(KeyPress, AFirmwareEvent::IntData(juce::KeyPress::spaceKey))));
    }
    // A key with no mapping is declined.
    EXPECT_FALSE(fMode.HandleEvent(Event(KeyPress, AFirmwareEvent::IntData('q'))));
}

// ---- Held computer keys ----

TEST(AModeInputKeys, PadKeysPressedTogetherAllSound)
{
    // The keys a, k and d press pads 0, 12 and 4. Realtime handling happens inside
    // HandleKeyStateChanged, and Pump then delivers the queued PadPress events.
    CloseEverything();
    TestKeyboard keyboard;
    PadMode mode(AModeController::Kit);
    mode.Activate();

    keyboard.fDown = {'a', 's', 'k'};
    EXPECT_TRUE(mode.HandleKeyStateChanged());
    EXPECT_EQ(std::vector<int>({100, 102, 112}), mode.fRealtime); // "s" is pad 2 of the map
    Pump();
    EXPECT_EQ(std::vector<FirmwareEventType>({PadPress, PadPress, PadPress}), mode.fEvents);

    // Held pads reported among the modifiers do not hold back further pads.
    keyboard.fModifiers = PadModifier(0) | PadModifier(2);
    // Adding d while pads 0 and 2 show among the modifiers still presses pad 4.
    keyboard.fDown = {'a', 's', 'k', 'd'};
    EXPECT_TRUE(mode.HandleKeyStateChanged());
    keyboard.fModifiers = kNoModifiers;
    // Releasing every key releases each held pad in ascending order. A further call with nothing
    // changed returns false.
    keyboard.fDown.clear();
    EXPECT_TRUE(mode.HandleKeyStateChanged());
    EXPECT_FALSE(mode.HandleKeyStateChanged()); // nothing changed
    EXPECT_EQ(std::vector<int>({100, 102, 112, 104, 200, 202, 204, 212}), mode.fRealtime);
    Pump();
    // Eight queued events: four presses and four releases.
    EXPECT_EQ(8u, mode.fEvents.size());
    mode.Deactivate(true);
}

// A held modifier such as mute lets the release of a through at once, but holds back the press of
// d until the modifier is lifted.
TEST(AModeInputKeys, ModifierKeysHoldBackNewPadsButNotReleases)
{
    CloseEverything();
    TestKeyboard keyboard;
    PadMode mode(AModeController::Pattern);
    mode.Activate();
    keyboard.fDown = {'a'};
    mode.HandleKeyStateChanged();
    keyboard.fModifiers = kMuteButtonPressed;
    keyboard.fDown = {'d'}; // "a" let go, "d" pressed with mute held
    mode.HandleKeyStateChanged();
    EXPECT_EQ(std::vector<int>({100, 200}), mode.fRealtime);
    keyboard.fModifiers = kNoModifiers;
    mode.HandleKeyStateChanged();
    EXPECT_EQ(std::vector<int>({100, 200, 104}), mode.fRealtime);

    // Each mode keeps its own key state: the next mode sees the held key as a new press.
    mode.Deactivate(true);
    PadMode other(AModeController::Kit);
    other.Activate();
    // The new mode has seen no key yet, so the d that is still held arrives as a press of pad 4.
    other.HandleKeyStateChanged();
    EXPECT_EQ(std::vector<int>({104}), other.fRealtime);
    Pump();
    other.Deactivate(true);
}

TEST(AModeInputKeys, HoldAndRollKeys)
{
    CloseEverything();
    TestKeyboard keyboard;
    RecordingMode mode(AModeController::Kit);
    mode.Activate();
    // Each step sets the held keys and expects these Hold and Roll events to be posted. Pressing 9
    // begins a hold, and ( keeps it without a new event. Pressing 8 and * together begins a single
    // roll, and releasing the keys ends both. HandleKeyStateChanged returns true only when
    // something was posted.
    const std::pair<std::set<int>, std::vector<FirmwareEventType>> steps[] = {
        {{'9'}, {HoldBegin}},          {{'('}, {}}, {{}, {HoldEnd}},
        {{'8', '*'}, {RollBegin}},     {{}, {RollEnd}},
        {{'9', '8'}, {HoldBegin, RollBegin}}, {{}, {HoldEnd, RollEnd}}};
    for (const auto& [down, posted] : steps)
    {
        keyboard.fDown = down;
        mode.fEvents.clear();
        EXPECT_EQ(!posted.empty(), mode.HandleKeyStateChanged());
        Pump();
        EXPECT_EQ(posted, mode.fEvents);
    }
    mode.Deactivate(true);
}
