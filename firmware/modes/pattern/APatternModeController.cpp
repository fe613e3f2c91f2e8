// Pattern mode's life: construction, activation, leaving, the mode state inside saved firmware
// state and the "PatternMode" settings.

#include "firmware/modes/pattern/APatternModeController.h"

#include "base/errors/AAllocationException.h"
#include "base/messages/ABroadcaster.h"
#include "base/xml/XmlUtil.h"
#include "firmware/lcd/screens/AScreenManager.h"
#include "firmware/midi/ATransport.h"
#include "firmware/leds/UtilityLeds.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/midi/AMidiOutput.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/pattern/ATrackLedStateHelper.h"
#include "firmware/modes/model/pattern/file/APatternFile.h"
#include "firmware/modes/pattern/screens/AAuditionPatternScreen.h"
#include "firmware/modes/pattern/screens/AEditPatternScreen.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <tinyxml.h>

#include <new>

namespace
{
    // Element name that WritePersistentSettings writes and ReadPersistentSettings looks up, so
    // both sides must use this one constant.
    constexpr const char* kLastPatternNode = "LastPattern";
}

const AHardwareFile& APatternModeController::kDefaultPattern()
{
    // The function-local static is built once, on the first call. If no file manager is installed
    // at that moment, the default stays an empty AHardwareFile for the rest of the run, even if a
    // manager is installed later.
    static const AHardwareFile file = [] {
        AHardwareFileManager* manager = AHardwareFileManager::Installed();
        if (manager == nullptr)
            return AHardwareFile();
        // Keeps only the new pattern's path relative to the user filesystem, paired with that
        // filesystem.
        return AHardwareFile(manager->GetNewPattern().GetRelativePath(), manager->GetUserFilesystem());
    }();
    return file;
}

// A null file still gives the base a pattern built from an empty AHardwareFile. fPatternFile,
// however, becomes kInvalidFile, which is the value later code tests to tell "no pinned file".
APatternModeController::APatternModeController(const AHardwareFile* file, AModeController* parent)
    : AEditableObjectController<APattern>(AModeController::Pattern, new APattern(file != nullptr ? *file : AHardwareFile()), parent),
      fAuditionLayout(nullptr),
      fEditLayout(nullptr),
      fStepEditLayout(nullptr),
      fCurrentLayout(&fAuditionLayout),
      fBeatClock(ABeatClock::Installed()),
      fPatternFile(file != nullptr ? *file : AHardwareFile::kInvalidFile)
{
    LayoutPages();
    // Set again after LayoutPages so the mode starts on the audition layout whatever LayoutPages
    // left behind.
    fCurrentLayout = &fAuditionLayout;
    // Without an installed file manager there is no pattern list, and every later use checks
    // fPatternList first.
    if (AHardwareFileManager* manager = AHardwareFileManager::Installed())
        fPatternList.reset(manager->GetPatternList());
    fTempoCalculator.Initialize(120.0f);
    if (file != nullptr)
        LockPattern(file);
}

APatternModeController::~APatternModeController()
{
    // Listeners are removed first so broadcasts stop reaching this object before its members are
    // torn down.
    ABroadcaster::RemoveListener(this);
    fTransport.SetMedia(nullptr);
    // Clears the global transport only if it is this mode's own, leaving another mode's transport
    // in place.
    if (ATransport::Current() == &fTransport)
        ATransport::SetCurrent(nullptr);
    for (APatternScreen*& screen : fScreens)
    {
        if (screen != nullptr)
        {
            // Each screen is popped from the screen manager before it is deleted.
            AScreenManager::Installed()->PopScreen(screen);
            delete screen;
            screen = nullptr;
        }
    }
    std::vector<ATrackLedStateHelper*> helpers;
    {
        const std::lock_guard<std::mutex> lock(fTrackLedLock);
        // Both the pending and the fired LED timers are moved out under fTrackLedLock and deleted
        // after the lock is released.
        helpers.swap(fTrackLedHelpers);
        helpers.insert(helpers.end(), fSpentLedHelpers.begin(), fSpentLedHelpers.end());
        fSpentLedHelpers.clear();
    }
    for (ATrackLedStateHelper* helper : helpers)
        delete helper;
    ClearRecordingCaches();
    ADrumkit* kit = nullptr;
    {
        // The kit pointer is taken and nulled under fPatternLock, and its reference is released
        // outside the lock.
        const juce::ScopedLock lock(fPatternLock);
        kit = fCurrentKit;
        fCurrentKit = nullptr;
    }
    if (kit != nullptr)
        kit->ReleaseRef();
}

void APatternModeController::Activate()
{
    AFirmwareEventHandler::Activate();
    // Screens are created once and kept across activations. A failed nothrow allocation becomes an
    // AAllocationException.
    if (fScreens[kEditScreen] == nullptr)
    {
        auto* screen = new (std::nothrow) AEditPatternScreen();
        if (screen == nullptr)
            throw AAllocationException("Could not create the pattern edit screen.");
        // The identifiers are the negative FieldIndex values, so LCD fields and property indexes
        // share one numbering.
        screen->SetPatternNameIdentifier(kPatternNameField);
        screen->SetTrackNameIdentifier(kTrackField);
        screen->SetKitNameIdentifier(kKitNameField);
        screen->SetTempoIdentifier(kTempoField);
        screen->SetTrackTypeIdentifier(kTrackTypeField);
        fScreens[kEditScreen] = screen;
    }
    if (fScreens[kAuditionScreen] == nullptr)
    {
        auto* screen = new (std::nothrow) AAuditionPatternScreen();
        if (screen == nullptr)
            throw AAllocationException("Could not create the pattern screen.");
        fScreens[kAuditionScreen] = screen;
    }
    fStepTableSelected = false;
    RefreshKitPathList();
    // A child mode with no pattern yet loads its pinned file through the list. If the file is not
    // in the list, the user is told, the pin is dropped, and index -1 is used (the same value the
    // New event passes).
    if (IsChildController() && Pattern() == nullptr)
    {
        if (fPatternList && fPatternList->Select(fPatternFile))
            SetPatternByIndex(0);
        else
        {
            AConfirmationScreen::Confirm("The pattern " + fPatternFile.GetFileBaseName() + " could not be loaded.", "",
                                         "OK", nullptr, nullptr, nullptr);
            fPatternFile = AHardwareFile::kInvalidFile;
            SetPatternByIndex(-1);
        }
    }
    else if (!IsChildController())
    {
        if (AHardwareFileManager* manager = AHardwareFileManager::Installed())
            manager->ReadPersistentSettings(this);
    }
    // A child mode starts on the edit screen; the top-level mode starts on the audition screen.
    if (IsChildController())
        HandleEdit();
    else
        HandleAudition();
    // These four subscriptions are undone by RemoveListener in HandleDeactivate and in the
    // destructor.
    ABroadcaster::AddListenerForMessage(kMsgBeat, this);
    ABroadcaster::AddListenerForMessage(kMsgEngineNotePlayed, this);
    ABroadcaster::AddListenerForMessage(kMsgPatternStepDivision, this);
    ABroadcaster::AddListenerForMessage(kMsgFilesystemListChanged, this);
    // The mode takes the global transport before loading, so the loaded pattern is played by this
    // transport.
    ATransport::SetCurrent(&fTransport);
    ForceLoad();
    CurrentPatternChanged();
    LightModeLed(GetModeType(), true);
    SetTrack(0);
}

bool APatternModeController::HandleDeactivate(bool askToSave)
{
    // Playback stops without waiting, and pending MIDI output is flushed before the media is
    // detached.
    HandleStop(true);
    if (AMidiOutput* output = AMidiOutput::Installed())
        output->Flush();
    fTransport.SetMedia(nullptr);
    LightModeLed(GetModeType(), false);
    HandleMute();
    HandleSolo();
    // The last pattern is saved to the settings on every deactivation, whether or not the base
    // later finishes.
    if (AHardwareFileManager* manager = AHardwareFileManager::Installed())
        manager->WritePersistentSettings(this);
    if (APatternScreen* screen = fScreens[fCurrentScreenIndex])
        AScreenManager::Installed()->PopScreen(screen);
    if (ATransport::Current() == &fTransport)
        ATransport::SetCurrent(nullptr);
    ABroadcaster::RemoveListener(this);
    // Track button LEDs 1 to 9 are turned off only when the base reports the deactivation
    // finished.
    const bool finished = AEditableObjectController<APattern>::HandleDeactivate(askToSave);
    if (finished)
    {
        for (int button = 1; button <= 9; ++button)
            Utility::LightTrackButton(button, false, -1);
    }
    return finished;
}

void APatternModeController::HandleExit()
{
    // Exit steps back one screen at a time: step edit goes to edit, edit goes to audition, and
    // audition does nothing.
    if (fCurrentScreenIndex == kStepEditScreen)
        HandleEdit();
    else if (fCurrentScreenIndex == kEditScreen)
        HandleAudition();
}

void APatternModeController::OnDeleteChildController()
{
    AModeController::OnDeleteChildController();
    // After a child is deleted, the current track's kit is re-read and the global transport is
    // taken back.
    if (APattern* pattern = Pattern())
        pattern->UpdateKitForTrack(TrackIndex());
    DisplayPatternInfo();
    ATransport::SetCurrent(&fTransport);
}

void APatternModeController::UpdateImpl(ADisplay& display)
{
    if (!Active())
        return;
    if (APatternScreen* screen = fScreens[fCurrentScreenIndex])
        screen->Display(display);
}

void APatternModeController::WriteState(TiXmlElement& parent)
{
    // The pattern is loaded first so the saved state describes a fully loaded pattern.
    if (Pattern() != nullptr)
        ForceLoad();
    // Produces a Mode element named "Pattern" holding the pattern root element with its file
    // attributes, followed by the base's own state in the parent.
    TiXmlElement& mode = XmlUtil::AppendElement(parent, "Mode");
    mode.SetAttribute("name", "Pattern");
    if (APattern* pattern = Pattern())
    {
        TiXmlElement& element = XmlUtil::AppendElement(mode, APatternFile::RootNodeName());
        XmlUtil::SetFileAttributes(element, pattern->Path());
        pattern->WriteState(element);
    }
    AModeController::WriteState(parent);
}

// Reverses WriteState. It returns false, and leaves the current pattern untouched, when there is
// no pattern element or its kit list fails to load; in both cases unique_ptr frees the new
// pattern.
bool APatternModeController::ApplyModeState(const TiXmlElement& mode)
{
    const TiXmlElement* element = mode.FirstChildElement(APatternFile::RootNodeName());
    if (element == nullptr)
        return false;
    std::unique_ptr<APattern> pattern(new APattern(*element, true));
    const char* path = element->Attribute(XmlUtil::kPathAttribute);
    const char* filesystem = element->Attribute(XmlUtil::kFileSystemAttribute);
    // A stored path names the pattern read-only, without rewriting it, adds it to the list and
    // sets index 0.
    if (path != nullptr && *path != '\0')
    {
        const AHardwareFile file(path, filesystem != nullptr ? filesystem : "");
        pattern->SetName(file, false);
        pattern->SetWritable(false);
        if (fPatternList)
            fPatternList->AddFile(file);
        fPatternIndex = 0;
    }
    if (!APatternFile::LoadKitList(pattern.get(), *element))
        return false;
    // The swap runs in three steps: PrepareToChangePatterns, then AssignPattern takes ownership
    // through release, then FinishChangingPattern is given the resume flag.
    const bool resume = PrepareToChangePatterns();
    AssignPattern(pattern.release());
    FinishChangingPattern(resume);
    return true;
}

bool APatternModeController::WritePersistentSettings(TiXmlElement& node)
{
    // The file is chosen in this order: the pinned file, else the list's current file when the
    // index is in range, else the unreadable file, else the default. For example, with no pin,
    // index -1 and no unreadable file, the default is written.
    AHardwareFile file = kDefaultPattern();
    if (fPatternFile != AHardwareFile::kInvalidFile)
        file = fPatternFile;
    else if (fPatternList && fPatternIndex >= 0 && fPatternIndex < static_cast<int>(fPatternList->Size(true)))
        file = fPatternList->CurrentFile();
    else if (fUnreadablePatternFile != AHardwareFile::kInvalidFile)
        file = fUnreadablePatternFile;
    TiXmlElement last(kLastPatternNode);
    last << file;
    // InsertEndChild copies the local element into the node.
    node.InsertEndChild(last);
    return true;
}

bool APatternModeController::ReadPersistentSettings(TiXmlNode& node)
{
    TiXmlElement* last = node.FirstChildElement(kLastPatternNode);
    if (last == nullptr)
        return false;
    AHardwareFile file;
    *last >> file;
    // It fails when the node, the list or the path is missing, or when the file is not in the
    // list; fPatternIndex is then left unchanged.
    if (!fPatternList || file.GetRelativePath().empty() || !fPatternList->Select(file))
        return false;
    fPatternIndex = 0;
    return true;
}

void APatternModeController::UseDefaultSettings()
{
    // The user's own "NewPattern", else the factory's template.
    const bool listed = fPatternList && fPatternList->Select(kDefaultPattern());
    // The index is -1 when there is no list or the default file is not in it.
    fPatternIndex = listed ? 0 : -1;
}

std::string APatternModeController::GetSaveMessage() const
{
    return "Do you want to save your pattern?";
}
