#pragma once

#include "base/messages/AListener.h"
#include "firmware/lcd/screens/AModalDialog.h"
#include "firmware/lcd/display/APoint.h"
#include "firmware/lcd/widgets/AScreenHeaderMixin.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/lcd/widgets/AWidgetGroup.h"
#include "firmware/core/events/APortTimeClient.h"

#include <atomic>
#include <memory>
#include <string>

class ADisplay;

// The LCD's about screen: product name and version, the size and free space of the user store,
// the two cards and the USB volume, and the credits scrolling by themselves in a framed panel
// (5 s still, then one pixel every 100 ms; the data wheel moves them and restarts the pause).
// F4 ("OK") closes it; the screen deletes itself when it closes.
class AAboutScreen : public AModalDialog, public AScreenHeaderMixin, public APortTimeClient, public AListener
{
public:
    enum Storage
    {
        kStorageSd1 = 0,
        kStorageSd2 = 1,
        kStorageUser = 2,
        kStorageRam = 3,
        kStorageUsb = 4
    };

    // Creates the screen, resets its scrolling and shows it; true.
    static bool ShowAbout();

    AAboutScreen();
    ~AAboutScreen() override;

    void Display(ADisplay& display) override;
    // F4 closes the screen (true); the data events move the credits (false).
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    void PortTimerFired(int time) override;
    // A store came or went: the amounts are read again on the firmware thread.
    void ListenerMessage(const AListener::MessageInfo& info) override;

    // Off the port timer and the screen stack, then deleted.
    void End();
    void Reset();
    void StartWaiting();
    void StartAnimating();

    // Fills the four storage lines (the RAM line stays "256MB").
    void UpdateAmounts();
    // "<size> (<free> free)" of the volume mounted at the path, "<empty>" when nothing is
    // mounted there. Disk space is asked of the system (statvfs), never of a shell.
    void SetStorageAmounts(Storage storage, std::string path);
    void SetStorageText(Storage storage, const std::string& text);
    const std::string& StorageText(Storage storage) const;
    ARect StorageValueBounds(Storage storage) const;

    int MaximumTextScroll() const;
    // Renders the credits once; true when it created the off-screen image.
    bool InitializeOffscreen(ADisplay& display);

    int TextScroll() const { return fTextScroll.load(); }
    bool Waiting() const { return fWaiting.load(); }
    const AScreenText& VersionLine() const { return fVersionLine; }
    const AScreenText& MakerLine() const { return fMakerLine; }
    const AScreenRect& VersionPanel() const { return fVersionPanel; }
    ARect CreditsWindow() const;

    // Sizes in the style of "df -h": "512K", "9.8G", "30G".
    static std::string HumanReadableSize(unsigned long long bytes);

private:
    struct Row
    {
        Row(const ARect& bounds, AScreenWidget* parent, const std::string& label, const ARect& valueBounds,
            AScreenWidget* valueParent);
        AScreenRect fRect;
        AScreenText fLabel;
        AScreenText fValue;
    };

    Row& RowFor(Storage storage);
    const Row& RowFor(Storage storage) const;
    void PostRedraw();
    void ReregisterTimer(unsigned long period);
    void UnhookTimer();

    AScreenRect fVersionPanel;
    AScreenText fVersionLine;
    AScreenText fMakerLine;
    Row fRam;
    Row fUser;
    Row fSd1;
    Row fSd2;
    Row fUsb;
    AScreenRect fCreditsFrame;
    AScreenRect fCreditsInner;
    AWidgetGroup fWidgets;
    std::unique_ptr<ADisplay> fOffscreen;
    std::atomic<int> fTextScroll{0};
    std::atomic<bool> fWaiting{false};
    std::atomic<bool> fAmountsStale{false};
};
