/*
 * Runs the About screen: a header, a version panel, five storage rows showing total and free
 * space, and a credits text that scrolls inside a framed window. ShowAbout creates the screen on
 * the heap, and End deletes it when F4 (OK) is pressed. The credits are drawn once into an
 * offscreen display on the first Display call, and each Display then copies a window of that image
 * starting at the scroll offset. The firmware port timer drives the scroll: a pause, then one
 * pixel per tick until the bottom, while knob events jump or step the offset and restart the
 * pause. File-list-changed broadcasts mark the storage amounts stale, and the next Redraw event
 * recomputes them.
 */
#include "firmware/lcd/screens/AAboutScreen.h"

#include "firmware/core/firmware/About.h"
#include "base/messages/ABroadcaster.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/midi/APortTimer.h"
#include "firmware/core/events/AFirmwareEvent.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "base/files/StorePaths.h"
#include "platform/PlatformPaths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

namespace
{
    // Value text of a row until its amount is known, and for storage that is absent or whose space
    // cannot be read.
    const char* const kEmpty = "<empty>";
    // Timer period of the pause before the credits start or resume scrolling.
    const unsigned long kPausePeriod = 5000;
    // Timer period between one-pixel scroll steps.
    const unsigned long kScrollPeriod = 100;
    // Width of each row's label; the value starts this far right of the row's left edge.
    const int kLabelWidth = 40;
    // Scroll distance for each whole step of a DataStep event, equal to the credits text height of
    // 14.
    const int kStepPixels = 14;

    // Every rectangle of the screen, from its size (500 x 240 on the LCD).
    struct AboutLayout
    {
        // Worked for 500 x 240: version panel (0,29,500,50), version line height int(50 * 0.62 -
        // 4) = 27, maker line (4,58,496,19), rows 19 high at y 79, 98 and 117, credits frame
        // (0,136,500,70) and inner frame (3,139,494,62). Each rectangle starts at the bottom of
        // the one before it, so the order of these assignments matters.
        explicit AboutLayout(const ASize& size)
        {
            const int w = size.fWidth;
            const int h = size.fHeight;
            versionPanel = ARect(0, 29, w, (2 * h - 126) / 7);
            versionLine = ARect(versionPanel.Left() + 4, versionPanel.Top() + 2, w - 8,
                                static_cast<int>(static_cast<float>(versionPanel.Height()) * 0.62f - 4.0f));
            makerLine = ARect(versionPanel.Left() + 4, versionLine.Bottom(), versionPanel.Width() - 4,
                              versionPanel.Height() - versionLine.Height() - 4);
            ram = ARect(0, versionPanel.Bottom(), w / 2, makerLine.Height());
            user = ARect(ram.Right() + 1, ram.Top(), w / 2, ram.Height());
            sd1 = ARect(0, ram.Bottom(), w / 2, makerLine.Height());
            sd2 = ARect(sd1.Right() + 1, sd1.Top(), sd1.Width() - 1, sd1.Height());
            usb = ARect(0, sd1.Bottom(), w, makerLine.Height());
            creditsFrame = ARect(0, usb.Bottom(), w, h - usb.Bottom() - 34);
            creditsInner = ARect(creditsFrame.Left() + 3, creditsFrame.Top() + 3, creditsFrame.Width() - 6,
                                 creditsFrame.Height() - 8);
        }

        // Splits a row: the label takes its first kLabelWidth pixels and the value the rest, so
        // for the 250-wide RAM row the value is (40,79,210,19).
        static ARect Label(const ARect& row) { return ARect(row.Left(), row.Top(), kLabelWidth, row.Height()); }
        static ARect Value(const ARect& row)
        {
            return ARect(row.Left() + kLabelWidth, row.Top(), row.Width() - kLabelWidth, row.Height());
        }
        // The SD2 value takes the SD1 value's size.
        ARect Sd2Value() const { return ARect(sd2.Left() + kLabelWidth, sd2.Top(), Value(sd1).Width(), sd2.Height()); }

        ARect versionPanel, versionLine, makerLine, ram, user, sd1, sd2, usb, creditsFrame, creditsInner;
    };

    // True when a volume is mounted at the path: its device differs from its parent's.
    bool IsMountPoint(const std::string& path)
    {
        struct stat self {};
        struct stat parent {};
        // A missing path or a path that is not a directory is never a mount point.
        if (::stat(path.c_str(), &self) != 0 || !S_ISDIR(self.st_mode))
            return false;
        // The path is a mount point when its parent lies on another device, or when its ".." is
        // the same inode, which holds for the filesystem root.
        const std::string up = path + "/..";
        return ::stat(up.c_str(), &parent) == 0 && (parent.st_dev != self.st_dev || parent.st_ino == self.st_ino);
    }

    // A card or USB path counts when a volume is mounted there or a registered store lies in it.
    bool VolumePresent(const std::string& path)
    {
        if (IsMountPoint(path))
            return true;
        // Without a mounted volume, a filesystem registered with the file manager at this path
        // also counts; with no file manager the answer is false.
        if (AHardwareFileManager* manager = AHardwareFileManager::Current())
            return manager->FindFilesystemAtMountPoint(path).GetId() != AFilesystem::kInvalidFilesystemId;
        return false;
    }

    std::string UserStorePath()
    {
        // The file manager's user data path when a manager exists, else the default path.
        if (AHardwareFileManager* manager = AHardwareFileManager::Current())
            return manager->UserDataPath();
        return AHardwareFileManager::DefaultUserDataPath();
    }
}

// Builds a row: a deep-blue background rectangle, the label in its left part and the value text.
// The value's parent is the row rectangle unless valueParent is given; SD2 and USB pass the screen
// itself.
AAboutScreen::Row::Row(const ARect& bounds, AScreenWidget* parent, const std::string& label, const ARect& valueBounds,
                       AScreenWidget* valueParent)
    : fRect(bounds, parent, kDisplayColorDeepBlue),
      fLabel(AboutLayout::Label(bounds), label, &fRect),
      fValue(valueBounds, kEmpty, valueParent != nullptr ? valueParent : &fRect)
{
    // Label and value erase their area in the row colour before drawing their text.
    fRect.SetEraseColor(kDisplayColorDeepBlue);
    fLabel.SetTextSizeInPixels(14);
    fLabel.SetTextColor(kDisplayColorSilver);
    fLabel.SetHas3dLook(true);
    fLabel.SetErase(true);
    fLabel.SetEraseColor(kDisplayColorDeepBlue);
    fValue.SetTextSizeInPixels(14);
    fValue.SetTextColor(kDisplayColorWhite);
    fValue.SetJustification(kJustifyLeft);
    fValue.SetHas3dLook(true);
    fValue.SetErase(true);
    fValue.SetEraseColor(kDisplayColorDeepBlue);
}

// From here the screen owns itself, and End deletes it. Reset starts the credits at the top with
// the initial pause; the result is true in every case.
bool AAboutScreen::ShowAbout()
{
    AAboutScreen* screen = new AAboutScreen();
    screen->Reset();
    screen->Show();
    return true;
}

// Every member rectangle comes from a fresh AboutLayout of the same size, so all of them agree.
// The RAM, User and SD1 values sit inside their row rectangles; the SD2 and USB values are
// children of the screen.
AAboutScreen::AAboutScreen()
    : AScreenHeaderMixin(Size().fWidth, this),
      fVersionPanel(AboutLayout(Size()).versionPanel, this, kDisplayColorDeepBlue),
      fVersionLine(AboutLayout(Size()).versionLine, std::string("Tandor ") + About::Version(), &fVersionPanel),
      fMakerLine(AboutLayout(Size()).makerLine, "Made by the Tandor Virazov developers", &fVersionPanel),
      fRam(AboutLayout(Size()).ram, this, " RAM", AboutLayout::Value(AboutLayout(Size()).ram), nullptr),
      fUser(AboutLayout(Size()).user, this, " User", AboutLayout::Value(AboutLayout(Size()).user), nullptr),
      fSd1(AboutLayout(Size()).sd1, this, " SD1", AboutLayout::Value(AboutLayout(Size()).sd1), nullptr),
      fSd2(AboutLayout(Size()).sd2, this, " SD2", AboutLayout(Size()).Sd2Value(), this),
      fUsb(AboutLayout(Size()).usb, this, " USB", AboutLayout::Value(AboutLayout(Size()).usb), this),
      fCreditsFrame(AboutLayout(Size()).creditsFrame, this, kDisplayColorSteelBlue),
      fCreditsInner(AboutLayout(Size()).creditsInner, this, kDisplayColorSteelBlue)
{
    SetReleasesSwallowedPayloads(true);

    fHeader.SetTitle(" ABOUT TANDOR");
    fHeader.SetMode("settings mode");
    // The location is set only when a file manager exists, and it is hidden in any case.
    if (AHardwareFileManager* manager = AHardwareFileManager::Current())
        fHeader.SetLocation(manager->GetApplicationDataFilesystem());
    fHeader.ShowLocation(false);
    fWidgets.AddWidget(&fHeader);

    SetFButtonsLabelOnly(true);
    // F1 to F3 get empty labels; F4 is the only labelled key and the only one HandleEventImpl acts
    // on.
    for (FButtonIndex index : {kFButton1, kFButton2, kFButton3})
        SetFButtonLabel(std::string(), index);
    SetFButtonLabel("OK", kFButton4);

    fVersionPanel.SetEraseColor(kDisplayColorDeepBlue);
    fVersionPanel.SetHas3dLook(true);
    fVersionLine.SetTextSizeInPixels(24);
    fVersionLine.SetTextColor(kDisplayColorWhite);
    fVersionLine.SetErase(true);
    fVersionLine.SetEraseColor(kDisplayColorDeepBlue);
    fMakerLine.SetTextSizeInPixels(16);
    fMakerLine.SetTextColor(kDisplayColorWhite);
    fMakerLine.SetErase(true);
    fMakerLine.SetEraseColor(kDisplayColorDeepBlue);
    fCreditsFrame.SetEraseColor(kDisplayColorSteelBlue);
    fCreditsFrame.SetHas3dLook(true);

    // fCreditsInner stays out of the widget list; its bounds only place the credits image that
    // Display copies.
    fWidgets.AddWidget(&fVersionPanel);
    fWidgets.AddWidget(&fVersionLine);
    fWidgets.AddWidget(&fMakerLine);
    for (Row* row : {&fRam, &fUser, &fSd1, &fSd2, &fUsb})
    {
        fWidgets.AddWidget(&row->fLabel);
        fWidgets.AddWidget(&row->fValue);
    }
    fWidgets.AddWidget(&fCreditsFrame);

    // RAM shows a fixed text; the other four rows come from UpdateAmounts and are refreshed on
    // file-list changes.
    fRam.fValue.SetText("256MB");
    UpdateAmounts();
    // From here on, each file-list change reaches ListenerMessage.
    ABroadcaster::AddListenerForMessage(kMsgFileListChanged, this);
}

AAboutScreen::~AAboutScreen()
{
    // Nothing may call into the screen while its parts go.
    ABroadcaster::RemoveListener(this);
    UnhookTimer();
}

// Maps a storage kind to its row; a value outside the enum falls back to the RAM row.
AAboutScreen::Row& AAboutScreen::RowFor(Storage storage)
{
    switch (storage)
    {
        case kStorageSd1: return fSd1;
        case kStorageSd2: return fSd2;
        case kStorageUser: return fUser;
        case kStorageRam: return fRam;
        case kStorageUsb: return fUsb;
    }
    return fRam;
}

const AAboutScreen::Row& AAboutScreen::RowFor(Storage storage) const
{
    // Shares the mapping of the non-const overload; the cast only lifts const for the lookup, and
    // nothing is changed.
    return const_cast<AAboutScreen*>(this)->RowFor(storage);
}

// The window is the inner frame less 5 pixels on each side: (3,139,494,62) becomes (8,144,484,52),
// whose width matches the 484-pixel offscreen image.
ARect AAboutScreen::CreditsWindow() const
{
    ARect window = fCreditsInner.Bounds();
    window.Contract(5);
    return window;
}

void AAboutScreen::Display(ADisplay& display)
{
    PreDraw(display);
    fWidgets.Draw(display);
    // InitializeOffscreen returns true only on the first Display, when it builds the image. Reset
    // then restarts the pause, now that MaximumTextScroll is no longer 0.
    if (InitializeOffscreen(display))
        Reset();
    if (fOffscreen)
    {
        const ARect destination = CreditsWindow();
        // The source is the window's size taken from the offscreen image at the scroll offset,
        // e.g. rows 30 to 81 for offset 30 and a 52-high window.
        const ARect source(APoint(0, fTextScroll.load()), destination.fSize);
        display.DrawImage(&fOffscreen->Buffer(), source, destination);
    }
    PostDraw(display);
    ClearDirty();
}

bool AAboutScreen::HandleEventImpl(const AFirmwareEvent& event)
{
    switch (event.Type())
    {
        case FunctionButton:
            // Only F4 (OK) closes the screen; End deletes it, so the method returns at once.
            if (event.IntValue() == kFButton4)
            {
                End();
                return true;
            }
            return false;
        case Data:
        case DataStep:
        {
            // The payload is released by the dialog when the event is swallowed.
            const DataInfo* info = static_cast<const DataInfo*>(event.Data());
            if (info == nullptr)
                return false;
            // Data sets an absolute offset from the knob position: with maximum 200 and position
            // 0.5, 200 * 0.499 = 99.8 truncates to 99. DataStep moves by whole steps: delta 2.7
            // truncates to 2 and gives 28 pixels, -1.5 gives -14.
            const int maximum = MaximumTextScroll();
            int scroll = fTextScroll.load();
            if (event.Type() == Data)
                scroll = static_cast<int>(static_cast<float>(maximum) * (info->position - 0.001f));
            else
                scroll += static_cast<int>(std::trunc(info->delta)) * kStepPixels;
            // The result is clamped to 0..maximum, and each knob move restarts the pause before
            // automatic scrolling resumes.
            fTextScroll.store(std::max(0, std::min(scroll, maximum)));
            StartWaiting();
            PostRedraw();
            return false;
        }
        case Redraw:
            // exchange clears the flag as it reads it, so several file-list messages before one
            // Redraw cause a single update.
            if (fAmountsStale.exchange(false))
                UpdateAmounts();
            return false;
        default:
            return false;
    }
}

// A tick during the pause only switches to the scroll period; later ticks advance one pixel each.
// Reaching the maximum pins the offset there and stops the timer until a knob move or Reset
// registers it again.
void AAboutScreen::PortTimerFired(int)
{
    if (fWaiting.load())
    {
        StartAnimating();
        return;
    }
    const int maximum = MaximumTextScroll();
    const int scroll = fTextScroll.load() + 1;
    if (scroll < maximum)
    {
        fTextScroll.store(scroll);
        PostRedraw();
    }
    else
    {
        fTextScroll.store(maximum);
        UnhookTimer();
    }
}

// Only marks the amounts stale and posts a Redraw; the rows are rewritten when that event is
// handled.
void AAboutScreen::ListenerMessage(const AListener::MessageInfo& info)
{
    if (info.fId != kMsgFileListChanged)
        return;
    fAmountsStale.store(true);
    PostRedraw();
}

// The timer is unhooked before the delete so that no tick reaches a deleted screen; nothing may
// touch the object after this returns.
void AAboutScreen::End()
{
    UnhookTimer();
    Remove();
    delete this;
}

void AAboutScreen::Reset()
{
    fTextScroll.store(0);
    StartWaiting();
}

// Pause mode: the next tick only ends the pause.
void AAboutScreen::StartWaiting()
{
    fWaiting.store(true);
    ReregisterTimer(kPausePeriod);
}

void AAboutScreen::StartAnimating()
{
    fWaiting.store(false);
    ReregisterTimer(kScrollPeriod);
}

// Removing first keeps the client from being registered twice and lets the new period replace the
// old one; without a firmware timer nothing happens.
void AAboutScreen::ReregisterTimer(unsigned long period)
{
    if (APortTimer* timer = APortTimer::FirmwareTimer())
    {
        timer->RemoveTimerClient(this);
        timer->AddTimerClient(this, period);
    }
}

void AAboutScreen::UnhookTimer()
{
    if (APortTimer* timer = APortTimer::FirmwareTimer())
        timer->RemoveTimerClient(this);
}

// Posts a Redraw event through the firmware services; handling that event also applies stale
// storage amounts.
void AAboutScreen::PostRedraw()
{
    AFirmwareServices::Post(AFirmwareEvent(Redraw, nullptr, 0, nullptr, kNoModifiers));
}

void AAboutScreen::UpdateAmounts()
{
    // Four rows are set; RAM keeps its fixed text.
    SetStorageAmounts(kStorageSd1, AHardwareFileManager::CardOneMountPoint());
    SetStorageAmounts(kStorageSd2, AHardwareFileManager::CardTwoMountPoint());
    SetStorageAmounts(kStorageUser, UserStorePath());
    SetStorageAmounts(kStorageUsb, AHardwareFileManager::UsbMountPoint());
}

// The user store counts as present when its folder exists; cards and USB need a volume. Example:
// 64,000,000,000 bytes in total and 3,500,000,000 available give "60G (3.3G free)".
void AAboutScreen::SetStorageAmounts(Storage storage, std::string path)
{
    std::string text = kEmpty;
    const bool present = storage == kStorageUser ? StorePaths::IsFolder(path) : VolumePresent(path);
    if (present)
    {
        const Platform::DiskSpace space = Platform::DiskSpaceAt(path);
        if (space.ok)
            text = HumanReadableSize(space.total) + " (" + HumanReadableSize(space.available) + " free)";
    }
    SetStorageText(storage, text);
}

void AAboutScreen::SetStorageText(Storage storage, const std::string& text)
{
    // Values outside kStorageSd1..kStorageUsb, in the enum's numeric order, are ignored.
    if (storage < kStorageSd1 || storage > kStorageUsb)
        return;
    RowFor(storage).fValue.SetText(text);
}

const std::string& AAboutScreen::StorageText(Storage storage) const
{
    return RowFor(storage).fValue.Text();
}

ARect AAboutScreen::StorageValueBounds(Storage storage) const
{
    return RowFor(storage).fValue.Bounds();
}

// 0 until the offscreen image exists; after that, how far its height exceeds the inner credits
// frame, never negative.
int AAboutScreen::MaximumTextScroll() const
{
    if (!fOffscreen)
        return 0;
    return std::max(0, fOffscreen->Size().fHeight - fCreditsInner.Bounds().Height());
}

// Builds the credits image once; later calls return false without drawing.
bool AAboutScreen::InitializeOffscreen(ADisplay&)
{
    if (fOffscreen)
        return false;
    std::string text = "Tandor\n";
    text += std::string(About::KorvathUrl()) + "\n";
    text += std::string(About::Version()) + "\n";
    text += "\n";
    text += std::string(About::Credits()) + "\n";
    // The width matches CreditsWindow, which is the inner frame less 5 on each side.
    const int width = fCreditsInner.Bounds().Width() - 10;
    const int height = static_cast<int>(std::count(text.begin(), text.end(), '\r')) * 16 + 64;
    fOffscreen.reset(new ADisplay(ASize(width, height)));
    fOffscreen->SetTextColor(kDisplayColorWhite);
    fOffscreen->SetTextHeight(14);
    fOffscreen->SetEraseColor(kDisplayColorSteelBlue);
    fOffscreen->SetJustification(kJustifyRight);
    const ARect all(0, 0, width, height);
    // The image is filled with the frame colour first, so the text sits on the same steel blue as
    // the frame.
    fOffscreen->EraseRect(all);
    fOffscreen->DrawMultilineText(all, text);
    return true;
}

// Below 1024 bytes the plain count is returned, with no unit letter. Otherwise the value is
// divided by 1024 until it is below 1024: 1,500,000 bytes is 1.43 M and is shown as "1.5M".
std::string AAboutScreen::HumanReadableSize(unsigned long long bytes)
{
    static const char kUnits[] = {'K', 'M', 'G', 'T', 'P', 'E'};
    if (bytes < 1024)
        return std::to_string(bytes);
    double value = static_cast<double>(bytes);
    int unit = -1;
    // unit stops at 5 (E), so even the largest 64-bit count gets a letter.
    while (value >= 1024.0 && unit < 5)
    {
        value /= 1024.0;
        ++unit;
    }
    char buffer[32];
    // As "df -h" shows sizes: rounded up, one decimal below 10.
    if (value < 10.0)
    {
        double tenths = std::ceil(value * 10.0) / 10.0;
        // Rounding up can reach 10.0: 10,230 bytes is 9.99K, whose tenths round up to 10.0, so it
        // falls through and prints as "10K".
        if (tenths < 10.0)
        {
            std::snprintf(buffer, sizeof buffer, "%.1f%c", tenths, kUnits[unit]);
            return buffer;
        }
    }
    std::snprintf(buffer, sizeof buffer, "%.0f%c", std::ceil(value), kUnits[unit]);
    return buffer;
}
