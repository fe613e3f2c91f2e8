// The mode table, the child protocol, leaving and the nested mode state.

#include "ModeTestSupport.h"

#include "firmware/lcd/display/ADisplay.h"
#include "firmware/modes/effects/AEffectsModeController.h"
#include "firmware/lcd/screens/AScreenManager.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <cstring>

using namespace ModeTest;
using Mode = AModeController::MajorMode;

namespace
{
    // A mode that leaves the way real modes do: it pops its screen and deletes itself, or,
    // with unsaved changes, asks first and finishes when answered. Lives on the heap.
    class LeavingMode : public RecordingMode
    {
    public:
        // Keeps a reference to a counter the test owns, so that counter must stay alive as long as
        // the mode does. The asks flag picks the prompting path in HandleDeactivate.
        LeavingMode(Mode mode, int& hookCalls, bool asks = false)
            : RecordingMode(mode), fHookCalls(hookCalls), fAsks(asks)
        {
        }
        // Pops the screen on both paths, so a mode that prompts is already off the screen stack
        // behind its dialog. When asks is set and the leave is not forced, it shows the prompt and
        // returns false, which leaves the exit pending. Otherwise it finishes at once and returns
        // true.
        bool HandleDeactivate(bool force) override
        {
            AScreenManager::Installed()->PopScreen(&fScreen);
            if (fAsks && !force)
            {
                // This mode is passed as the context pointer, so the dialog's reply can reach
                // FinishDeactivate later through Answered.
                AConfirmationScreen::Confirm("Save?", "No", "Yes", &Answered, this, nullptr);
                return false;
            }
            FinishDeactivate();
            return true;
        }
        // Counts each call before passing it to the base, so tests can see how often a parent was
        // told that its child went away.
        void OnDeleteChildController() override
        {
            ++fHookCalls;
            AModeController::OnDeleteChildController();
        }
        // Ignores the answer: either button finishes the leave.
        static void Answered(bool, void* mode, void*) { static_cast<LeavingMode*>(mode)->FinishDeactivate(); }

        int& fHookCalls;
        bool fAsks;
    };

    // One expected row of the mode table: the name, the mode and the event that opens it.
    struct NameRow
    {
        const char* name;
        Mode mode;
        FirmwareEventType event;
    };

    // Lists the rows in the order the table must hold them. The four bus rows share EffectMode and
    // use lower-case names, unlike the rest.
    const NameRow kRows[] = {
        {"Browse", AModeController::Browser, BrowseMode},
        {"Browse Samples", AModeController::SampleBrowser, SampleBrowseMode},
        {"Export", AModeController::Export, ExportMode},
        {"Instrument", AModeController::Instrument, InstrumentMode},
        {"Kit", AModeController::Kit, KitMode},
        {"Mixx", AModeController::Mixx, MixxMode},
        {"Pattern", AModeController::Pattern, PatternMode},
        {"Sample", AModeController::Sample, SampleMode},
        {"Song", AModeController::Song, SongMode},
        {"System", AModeController::System, SystemMode},
        {"Volume", AModeController::Volume, VolumeButton},
        {"delay", AModeController::DelayBus, EffectMode},
        {"reverb", AModeController::ReverbBus, EffectMode},
        {"freak", AModeController::FreakBus, EffectMode},
        {"compEq", AModeController::CompEqBus, EffectMode},
    };
}

// Walks the table and kRows in step. For each row it checks every field and that both lookups, by
// name and by mode, return that very entry pointer rather than an equal copy. A controller built
// for the mode must also report the row's name and map it back.
TEST(AModeControllerTable, FifteenRowsInOrder)
{
    ASSERT_EQ(15, AModeController::ModeEntriesEnd() - AModeController::ModeEntriesBegin());
    const AModeController::ModeEntry* entry = AModeController::ModeEntriesBegin();
    for (const NameRow& row : kRows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(row.name, entry->name);
        EXPECT_EQ(row.mode, entry->mode);
        EXPECT_EQ(row.event, entry->event);
        EXPECT_EQ(entry, AModeController::ModeEntryFor(row.name));
        EXPECT_EQ(entry, AModeController::ModeEntryFor(row.mode));
        RecordingMode controller(row.mode);
        EXPECT_STREQ(row.name, controller.ModeName());
        EXPECT_EQ(row.mode, controller.ModeWithName(row.name));
        ++entry;
    }
}

// A failed lookup returns ModeEntriesEnd, not null. Name lookups are case-sensitive ("kit" and
// "Freak" miss), and "Effects" is not a row name.
TEST(AModeControllerTable, LookupsThatFindNothing)
{
    const AModeController::ModeEntry* end = AModeController::ModeEntriesEnd();
    EXPECT_EQ(end, AModeController::ModeEntryFor("kit"));
    EXPECT_EQ(end, AModeController::ModeEntryFor("Freak"));
    EXPECT_EQ(end, AModeController::ModeEntryFor("Effects"));
    EXPECT_EQ(end, AModeController::ModeEntryFor(static_cast<const char*>(nullptr)));
    EXPECT_EQ(end, AModeController::ModeEntryFor(AModeController::NoMode));
    // No row lists Play, so it also gives the end pointer.
    EXPECT_EQ(end, AModeController::ModeEntryFor(Play));
    // A controller whose mode has no row reports "Unknown". ModeWithName still answers from the
    // table whatever the controller's own mode is: a miss gives NoMode, and a two-word name
    // resolves.
    RecordingMode controller(AModeController::NoMode);
    EXPECT_STREQ("Unknown", controller.ModeName());
    EXPECT_EQ(AModeController::NoMode, controller.ModeWithName("kit"));
    EXPECT_EQ(AModeController::NoMode, controller.ModeWithName("Effects"));
    EXPECT_EQ(AModeController::SampleBrowser, controller.ModeWithName("Browse Samples"));
}

TEST(AModeControllerTable, EventsToModes)
{
    // The four bus rows share EffectMode: a lookup finds "delay".
    EXPECT_EQ(AModeController::DelayBus, AModeController::ConvertEventToMajorMode(EffectKey("compEq")));
    // Events that no row lists, Play and UsbMode, give NoMode.
    EXPECT_EQ(AModeController::Volume, AModeController::ConvertEventToMajorMode(Event(VolumeButton)));
    EXPECT_EQ(AModeController::NoMode, AModeController::ConvertEventToMajorMode(Event(Play)));
    EXPECT_EQ(AModeController::NoMode, AModeController::ConvertEventToMajorMode(Event(UsbMode)));
    // An effects controller built for the freak bus reports the table row's name, and its BusName
    // compares equal to it.
    AEffectsModeController freak(AModeController::FreakBus, nullptr);
    EXPECT_STREQ("freak", freak.ModeName());
    EXPECT_EQ("freak", freak.BusName());
}

// Banks run from 0 to 7 and stop at the ends. Going down from 0 stays at 0, ten ups stop at 7, and
// SetBank(8), which is out of range, leaves the bank unchanged.
TEST(AModeControllerBanks, EightBanksWithoutWrapping)
{
    RecordingMode mode;
    EXPECT_EQ(0u, mode.BankIndex());
    mode.BankDown();
    EXPECT_EQ(0u, mode.BankIndex());
    for (int i = 0; i < 10; ++i)
        mode.BankUp();
    EXPECT_EQ(7u, mode.BankIndex());
    mode.SetBank(8);
    EXPECT_EQ(7u, mode.BankIndex());
    mode.SetBank(2);
    EXPECT_EQ(2u, mode.BankIndex());
    // The pad and note pairs fit note = 12 × bank + pad. In bank 2, pad 12 gives 36 and note 24
    // gives pad 0. In bank 3, pad 0 gives 36 again.
    EXPECT_EQ(36, mode.PadIndexToMidiNote(12));
    EXPECT_EQ(0, mode.MidiNoteToPadIndex(24));
    mode.SetBank(3);
    EXPECT_EQ(36, mode.PadIndexToMidiNote(0));
}

// Only System, Volume and the bus modes are taken as children. A refused or null child leaves both
// sides unlinked and the child inactive.
TEST(AModeControllerChildren, TheFrameworkTakesSystemVolumeAndEffectChildrenOnly)
{
    struct Case
    {
        Mode child;
        bool taken;
    };
    const Case cases[] = {{AModeController::System, true},      {AModeController::Volume, true},
                          {AModeController::DelayBus, true},    {AModeController::CompEqBus, true},
                          {AModeController::Browser, false},    {AModeController::SampleBrowser, false},
                          {AModeController::Pattern, false},    {AModeController::Export, false},
                          {AModeController::Mixx, false},       {AModeController::NoMode, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.child);
        // A fresh parent and child for each case, so links from an earlier case cannot carry over.
        RecordingMode parent;
        RecordingMode child(c.child);
        EXPECT_EQ(c.taken, parent.ActivateChildController(&child));
        EXPECT_EQ(c.taken, child.Active());
        EXPECT_EQ(c.taken ? &child : nullptr, parent.GetChildController());
        EXPECT_EQ(c.taken ? &parent : nullptr, child.GetParentController());
    }
    RecordingMode parent;
    EXPECT_FALSE(parent.ActivateChildController(nullptr));
}

// A refusal does not unlink the current child first: the System child stays linked in both
// directions.
TEST(AModeControllerChildren, ARefusedChildLeavesAnExistingChildLinked)
{
    RecordingMode parent;
    RecordingMode system(AModeController::System);
    RecordingMode browser(AModeController::Browser);
    ASSERT_TRUE(parent.ActivateChildController(&system));
    EXPECT_FALSE(parent.ActivateChildController(&browser));
    EXPECT_EQ(&system, parent.GetChildController());
    EXPECT_EQ(&parent, system.GetParentController());
}

// When the child leaves at once, the parent's hook count comes to 2. When the child asks first,
// the count is only 1, as the late-finish test shows.
TEST(AModeControllerChildren, AChildThatLeavesAtOnceCallsItsParentsHookTwice)
{
    CloseEverything();
    int hookCalls = 0;
    // Both modes are made on the heap and the test never deletes them; it relies on LeavingMode's
    // own leaving path.
    LeavingMode* parent = new LeavingMode(AModeController::Pattern, hookCalls);
    int childHooks = 0;
    LeavingMode* child = new LeavingMode(AModeController::System, childHooks);
    parent->Activate();
    ASSERT_TRUE(parent->ActivateChildController(child));
    EXPECT_EQ("mode", LcdTitle());
    parent->DeleteChildController();
    EXPECT_EQ(2, hookCalls);
    EXPECT_EQ(nullptr, parent->GetChildController());
    EXPECT_EQ(parent, Firmware().TopmostModeController());
    // After the forced leave, Pump runs the queued notices. The topmost check is only made after
    // that.
    parent->Deactivate(true);
    Pump(); // the ModeDeactivate notices
    EXPECT_EQ(nullptr, Firmware().TopmostModeController());
}

// The parent does not ask, so Deactivate(false) returns true at once even though its child is
// still waiting on a prompt. The child is cut loose rather than waited for.
TEST(AModeControllerChildren, AParentLeavesWhileItsChildStillAsks)
{
    CloseEverything();
    int hookCalls = 0;
    LeavingMode* parent = new LeavingMode(AModeController::Pattern, hookCalls);
    int childHooks = 0;
    LeavingMode* child = new LeavingMode(AModeController::Volume, childHooks, true);
    parent->Activate();
    ASSERT_TRUE(parent->ActivateChildController(child));
    EXPECT_TRUE(parent->Deactivate(false)); // gone at once
    // The child lives on without a parent, behind its prompt.
    EXPECT_TRUE(Firmware().DialogOnTop());
    EXPECT_EQ(nullptr, child->GetParentController());
    // Any answer finishes the child through Answered. Afterwards no dialog and no handler remain.
    Dispatch(Event(FunctionButton, AFirmwareEvent::IntData(3)));
    EXPECT_FALSE(Firmware().DialogOnTop());
    EXPECT_EQ(nullptr, Firmware().FirstHandler());
}

// The child's pending leave clears the parent's child pointer at once and calls the hook once.
// That is why a new child can be taken before the prompt is answered.
TEST(AModeControllerChildren, AChildThatFinishesLateNeverReachesAParentThatMovedOn)
{
    CloseEverything();
    int hookCalls = 0;
    LeavingMode* parent = new LeavingMode(AModeController::Pattern, hookCalls);
    int childHooks = 0;
    LeavingMode* asking = new LeavingMode(AModeController::DelayBus, childHooks, true);
    parent->Activate();
    ASSERT_TRUE(parent->ActivateChildController(asking));
    parent->DeleteChildController(); // the child asks first
    EXPECT_EQ(1, hookCalls);
    EXPECT_EQ(nullptr, parent->GetChildController());
    LeavingMode* next = new LeavingMode(AModeController::ReverbBus, childHooks);
    ASSERT_TRUE(parent->ActivateChildController(next));

    // The asking child finishes: the parent keeps its new child.
    Dispatch(Event(FunctionButton, AFirmwareEvent::IntData(2)));
    // The late finish leaves both the new child link and the hook count, still 1, untouched.
    EXPECT_EQ(next, parent->GetChildController());
    EXPECT_EQ(1, hookCalls);
    // After the forced leave and the queued notices, no handler is left: neither the parent nor
    // its new child.
    parent->Deactivate(true);
    Pump();
    EXPECT_EQ(nullptr, Firmware().FirstHandler());
}

// A pending child keeps its parent link until the parent leaves. The forced leave of the parent
// clears that link, so the later answer finds no parent to report to.
TEST(AModeControllerChildren, ALateChildOutlivesItsDeletedParent)
{
    CloseEverything();
    int hookCalls = 0;
    LeavingMode* parent = new LeavingMode(AModeController::Pattern, hookCalls);
    int childHooks = 0;
    LeavingMode* asking = new LeavingMode(AModeController::System, childHooks, true);
    parent->Activate();
    ASSERT_TRUE(parent->ActivateChildController(asking));
    parent->DeleteChildController(); // pending: keeps its parent link for now
    EXPECT_EQ(parent, asking->GetParentController());
    parent->Deactivate(true); // the parent goes first
    EXPECT_EQ(nullptr, asking->GetParentController());
    Dispatch(Event(FunctionButton, AFirmwareEvent::IntData(3)));
    EXPECT_EQ(nullptr, Firmware().FirstHandler());
}

// Update is called on the eldest mode, yet only the deepest mode draws; the modes above it draw
// nothing.
TEST(AModeControllerChildren, OnlyTheDeepestModeDraws)
{
    RecordingMode main;
    RecordingMode child(AModeController::DelayBus);
    RecordingMode grandchild(AModeController::System);
    ASSERT_TRUE(main.ActivateChildController(&child));
    ASSERT_TRUE(child.ActivateChildController(&grandchild));
    ADisplay display;
    main.Update(display);
    EXPECT_EQ(0, main.fDrawn);
    EXPECT_EQ(0, child.fDrawn);
    EXPECT_EQ(1, grandchild.fDrawn);
    // GetEldestParentController climbs all the way up, two levels here.
    EXPECT_EQ(&main, grandchild.GetEldestParentController());
    // These stack modes are never deactivated, so the screens of both children are popped by hand
    // before the objects go out of scope.
    Firmware().PopScreen(&grandchild.fScreen);
    Firmware().PopScreen(&child.fScreen);
}

TEST(AModeControllerChildren, RealtimeEventsReachTheChildFirst)
{
    // Taker records each realtime event it sees and takes or declines it as fTakes says.
    struct Taker : RecordingMode
    {
        using RecordingMode::RecordingMode;
        bool HandleRealtimeEventImpl(const AFirmwareEvent& event) override
        {
            fRealtime.push_back(event.Type());
            return fTakes;
        }
        std::vector<FirmwareEventType> fRealtime;
        bool fTakes = false;
    };
    Taker parent;
    Taker child(AModeController::Volume);
    ASSERT_TRUE(parent.ActivateChildController(&child));
    child.fTakes = true;
    // When the child takes the event, the parent never sees it. When the child declines, the event
    // goes on to the parent, and the call returns the parent's answer, false here. After both
    // calls the counts are 1 for the parent and 2 for the child.
    EXPECT_TRUE(parent.HandleRealtimeEvent(Event(PitchBend)));
    EXPECT_TRUE(parent.fRealtime.empty());
    child.fTakes = false;
    EXPECT_FALSE(parent.HandleRealtimeEvent(Event(PitchBend)));
    EXPECT_EQ(1u, parent.fRealtime.size());
    EXPECT_EQ(2u, child.fRealtime.size());
    Firmware().PopScreen(&child.fScreen);
}

// Opening the compEq bus from pattern mode makes it pattern's child, so the topmost mode's parent
// is pattern.
TEST(AModeControllerState, TheChainNestsAndComesBack)
{
    CloseEverything();
    Dispatch(Event(PatternMode));
    Dispatch(EffectKey("compEq"));
    AModeController* pattern = Firmware().TopmostModeController()->GetParentController();
    ASSERT_NE(nullptr, pattern);

    TiXmlElement saved("State");
    TiXmlElement mode("Mode");
    mode.SetAttribute("name", "Pattern");
    saved.InsertEndChild(mode);
    // WriteState nests the child under the existing Mode element as ChildMode, then Mode. It names
    // an effects child "Effects" and puts the bus in an attribute, instead of using the table
    // name.
    pattern->WriteState(saved);
    const TiXmlElement* child = saved.FirstChildElement("Mode")->FirstChildElement("ChildMode");
    ASSERT_NE(nullptr, child);
    const TiXmlElement* effects = child->FirstChildElement("Mode");
    ASSERT_NE(nullptr, effects);
    EXPECT_STREQ("Effects", effects->Attribute("name"));
    EXPECT_STREQ("compEq", effects->Attribute("bus"));

    // Restored on a fresh pattern mode, the compEq mode opens again as its child.
    CloseEverything();
    Dispatch(Event(PatternMode));
    // ApplyState reads the nested ChildMode and opens compEq under the fresh pattern mode. Chain
    // lists the modes from eldest to deepest.
    EXPECT_TRUE(Firmware().TopmostModeController()->ApplyState(saved));
    EXPECT_EQ(std::vector<Mode>({AModeController::Pattern, AModeController::CompEqBus}), Chain());
    CloseEverything();
}

// ApplyState needs a Mode element. With none it returns false. A Mode without a ChildMode returns
// true. A ChildMode without its own Mode returns false, and so does a child the parent refuses.
TEST(AModeControllerState, BrokenStatesAreRefused)
{
    CloseEverything();
    Dispatch(Event(PatternMode));
    AModeController* pattern = Firmware().TopmostModeController();
    TiXmlElement empty("State");
    EXPECT_FALSE(pattern->ApplyState(empty));

    TiXmlElement alone("State");
    TiXmlElement mode("Mode");
    alone.InsertEndChild(mode);
    EXPECT_TRUE(pattern->ApplyState(alone)); // no child: nothing more

    TiXmlElement childless("State");
    TiXmlElement withChild("Mode");
    withChild.InsertEndChild(TiXmlElement("ChildMode"));
    childless.InsertEndChild(withChild);
    EXPECT_FALSE(pattern->ApplyState(childless));

    TiXmlElement refused("State");
    TiXmlElement top("Mode");
    TiXmlElement childMode("ChildMode");
    TiXmlElement kit("Mode");
    kit.SetAttribute("name", "Browse Samples");
    childMode.InsertEndChild(kit);
    top.InsertEndChild(childMode);
    refused.InsertEndChild(top);
    // The refused child's state is not applied to the parent instead.
    EXPECT_FALSE(pattern->ApplyState(refused));
    // No half-opened child remains: the chain is pattern alone.
    EXPECT_EQ(std::vector<Mode>({AModeController::Pattern}), Chain());

    // A mode without its own element keeps no child state.
    Dispatch(Event(SystemMode));
    TiXmlElement bare("State");
    pattern->WriteState(bare);
    const TiXmlElement* written = bare.FirstChildElement("Mode");
    // Checks both places a ChildMode could land, so the test holds whether or not WriteState adds
    // a Mode element of its own.
    EXPECT_EQ(nullptr, written != nullptr ? written->FirstChildElement("ChildMode") : bare.FirstChildElement("ChildMode"));
    CloseEverything();
}
