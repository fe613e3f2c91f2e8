// Presses, drags and releases on the LCD reach its widgets on the firmware's event thread only,
// where the handlers change the same widgets without the screen stack's lock. Run under
// ThreadSanitizer this shows no race; in any build the widget sees only the event thread.

#include "PanelFixture.h"

#include "desktop/shell/panel/ASimLCD.h"
#include "firmware/lcd/widgets/AScreenWidget.h"

#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace PanelTest;

namespace
{
    constexpr int32_t kProbeIdentifier = 42;

    // A dragable, selected widget that notes the thread of every call and a count that the
    // handler below changes too.
    class Probe : public AScreenWidget
    {
    public:
        explicit Probe(AScreenWidget* parent) : AScreenWidget(ARect(10, 10, 100, 50), parent)
        {
            SetIdentifier(kProbeIdentifier);
            Select(true);
        }
        bool IsDragable() override { return true; }
        bool MouseDown(const APoint&) override { return Note(); }
        bool MouseDrag(const APoint&) override { return !Note(); } // not taken: the LCD posts Data
        bool MouseUp(const APoint&) override { return Note(); }

        bool Note()
        {
            fThreads.push_back(std::this_thread::get_id());
            ++fChanges;
            return true;
        }

        std::vector<std::thread::id> fThreads;
        int fChanges = 0;
    };

    // A handler that changes the probe on every TimedWaitComplete, as a mode's handler changes its
    // screen's widgets, and notes the pointer events it is offered.
    class Handler : public AFirmwareEventHandler
    {
    public:
        explicit Handler(Probe& probe) : fProbe(probe) {}
        bool HandleEvent(const AFirmwareEvent& event) override
        {
            if (event.Type() == TimedWaitComplete)
                ++fProbe.fChanges;
            if (event.Type() == MouseDown || event.Type() == Data)
                fSeen.push_back(event.Type());
            if (event.Type() == MouseDown)
                fDownIdentifier = event.IntValue();
            AFirmwareEvent::DeallocateData(event);
            return true;
        }
        bool HandleRealtimeEvent(const AFirmwareEvent& event) override { return HandleEvent(event); }

        Probe& fProbe;
        std::vector<FirmwareEventType> fSeen;
        int32_t fDownIdentifier = 0;
    };

    class ProbeScreen : public AScreen
    {
    public:
        ProbeScreen() : fProbe(this) {}
        void Display(ADisplay&) override {}
        Probe fProbe;
    };

    class LcdPointerThread : public PanelFixture
    {
    protected:
        void SetUp() override
        {
            PanelFixture::SetUp();
            AFirmware::getInstance()->PushScreen(&fProbeScreen, &fHandler);
        }
        void TearDown() override
        {
            StopEventThread();
            AFirmware::getInstance()->PopScreen(&fProbeScreen);
            PanelFixture::TearDown();
        }

        void StartEventThread()
        {
            ASSERT_TRUE(AFirmware::getInstance()->StartEventThread());
            fEventThread = Sync();
        }
        void StopEventThread()
        {
            AFirmware* firmware = AFirmware::getInstance();
            if (!firmware->EventThreadRunning())
                return;
            firmware->ExitEventHandlingThread();
            firmware->WaitForEventThread();
        }
        // Returns once the event thread has handled everything posted before; its thread id.
        static std::thread::id Sync()
        {
            auto done = std::make_shared<std::promise<std::thread::id>>();
            std::future<std::thread::id> id = done->get_future();
            AFirmware::getInstance()->RunOnEventThread([done] { done->set_value(std::this_thread::get_id()); });
            return id.get();
        }

        ProbeScreen fProbeScreen;
        Handler fHandler{fProbeScreen.fProbe};
        std::thread::id fEventThread;
    };
}

TEST_F(LcdPointerThread, PressDragAndReleaseChangeWidgetsOnTheEventThreadOnly)
{
    ASimLCD lcd;
    lcd.setSize(500, 240);
    StartEventThread();
    ASSERT_NE(std::thread::id(), fEventThread);

    // The handler changes the probe on the event thread while the pointer works it from here.
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round)
    {
        AFirmware::getInstance()->AddEvent(AFirmwareEvent(TimedWaitComplete, nullptr, 0, nullptr, 0));
        lcd.PointerDown(20, 20);
        AFirmware::getInstance()->AddEvent(AFirmwareEvent(TimedWaitComplete, nullptr, 0, nullptr, 0));
        lcd.PointerDrag(20, 30, kNoModifiers);
        lcd.PointerUp(20, 30);
    }
    EXPECT_EQ(fEventThread, Sync());

    const Probe& probe = fProbeScreen.fProbe;
    ASSERT_EQ(size_t(3 * kRounds), probe.fThreads.size());
    for (const std::thread::id& id : probe.fThreads)
        EXPECT_EQ(fEventThread, id);
    EXPECT_EQ(5 * kRounds, probe.fChanges);
    // Each press reached the handler before its drag's data.
    ASSERT_EQ(size_t(2 * kRounds), fHandler.fSeen.size());
    for (int round = 0; round < kRounds; ++round)
    {
        EXPECT_EQ(MouseDown, fHandler.fSeen[2 * round]);
        EXPECT_EQ(Data, fHandler.fSeen[2 * round + 1]);
    }
    EXPECT_EQ(kProbeIdentifier, fHandler.fDownIdentifier);
}

TEST_F(LcdPointerThread, WithoutAnEventThreadThePressIsHandledAtOnceAndQueued)
{
    ASimLCD lcd;
    lcd.setSize(500, 240);
    lcd.PointerDown(20, 20);
    lcd.PointerDrag(20, 30, kNoModifiers);
    lcd.PointerUp(20, 30);
    EXPECT_EQ(3u, fProbeScreen.fProbe.fThreads.size());
    Drain();
    EXPECT_EQ((std::vector<FirmwareEventType>{MouseDown, Data}), fHandler.fSeen);
}

TEST_F(LcdPointerThread, CallsStillQueuedWhenTheComponentGoesAwayAreSafe)
{
    StartEventThread();
    {
        // Hold the event thread in a call while the component is made, used and destroyed.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        AFirmware::getInstance()->RunOnEventThread([released] { released.wait(); });
        {
            ASimLCD lcd;
            lcd.PointerDown(20, 20);
            lcd.PointerDrag(20, 40, kNoModifiers);
            lcd.PointerUp(20, 40);
        }
        release.set_value();
    }
    Sync();
    EXPECT_EQ(3u, fProbeScreen.fProbe.fThreads.size());
    EXPECT_EQ((std::vector<FirmwareEventType>{MouseDown, Data}), fHandler.fSeen);
}
