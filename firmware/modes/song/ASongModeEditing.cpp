// Song mode's editing: the selection over the song name, the entry cells and the soft keys,
// the soft-key pages, the data wheel, adding, copying, deleting and filling entries, and the
// entry rows and play position on the screens.

#include "firmware/modes/song/ASongModeController.h"

#include "base/errors/APropertyHandlerException.h"
#include "engine/core/facade/Core.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/modes/song/properties/ASongNonProperty.h"
#include "firmware/modes/song/properties/ASongSoftKeyFunction.h"
#include "firmware/modes/song/screens/ASongScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace
{
    const char* EmptyFormatter(int, char* buffer, int)
    {
        buffer[0] = '\0';
        return buffer;
    }

    // Every handler in this file formats its value with EmptyFormatter, so the soft keys show
    // their names and no value text. ShowPage puts this placeholder on every key before it fills
    // in the real page.
    const ASongNonProperty sEmptyHandler("", EmptyFormatter);
    const ASongSoftKeyFunction sRenameHandler("File", EmptyFormatter);
    const ASongSoftKeyFunction sEditHandler("Edit", EmptyFormatter);
    const ASongSoftKeyFunction sNewSongHandler("New", EmptyFormatter);
    const ASongSoftKeyFunction sBrowseHandler("Browse", EmptyFormatter);
    const ASongSoftKeyFunction sStartHandler("Start", EmptyFormatter);
    const ASongSoftKeyFunction sEndHandler("End", EmptyFormatter);
    const ASongSoftKeyFunction sAddHandler("Add", EmptyFormatter);
    const ASongSoftKeyFunction sDeleteHandler("Delete", EmptyFormatter);

    // The position in this array is the key index that HandleFunctionButtonPress switches on when
    // the edit screen is not shown: 0 renames, 1 opens editing, 2 starts a new song and 3 browses.
    const ASongPropertyHandler* const kAuditionPropertyPage[] = {&sRenameHandler, &sEditHandler, &sNewSongHandler,
                                                                 &sBrowseHandler};
    // On the edit screen the same four keys seek to the start, seek to the end, insert an entry
    // and delete the selected entry.
    const ASongPropertyHandler* const kEditPropertyPage[] = {&sStartHandler, &sEndHandler, &sAddHandler,
                                                             &sDeleteHandler};

    // A member of ASongScreen that highlights one row of the screen's song name or of one column
    // of its entry cells.
    typedef bool (ASongScreen::*Selector)(unsigned long row, bool select);
    // Only the song name and the three cells of row 0 are keys here. SelectorFor maps a cell in
    // any other row onto the row-0 key of its column, and the row is passed separately when the
    // selector is called.
    const std::map<int, Selector> kPropertySelecterMap = {
        {-19, &ASongScreen::SelectSongName},
        {-18, &ASongScreen::SelectPatternIndex},
        {-17, &ASongScreen::SelectPatternName},
        {-16, &ASongScreen::SelectPatternRepeatCount},
    };

    // The selector of the index's kind: the song name, or the column of a cell.
    const Selector* SelectorFor(int index)
    {
        // A cell index becomes the row-0 index of its column. For example, -13 has column |−18 +
        // 13| mod 3 = 2, so its key is -16, the repeat selector.
        const int key = index == ASongModeController::kSongNameIndex
                            ? index
                            : ASongModeController::PropertyIndexColumn(index) - 18;
        // Indices below the song name have no selector, so they get null.
        if (index < ASongModeController::kSongNameIndex)
            return nullptr;
        const auto it = kPropertySelecterMap.find(key);
        // The pointer points into the static map, so it stays valid after the call.
        return it != kPropertySelecterMap.end() ? &it->second : nullptr;
    }
}

int ASongModeController::PropertyIndexRow(int index)
{
    // Integer division truncates toward zero. So -18 gives 0 / 3 = row 0, -15 gives -3 / 3 = row
    // 1, and -1 gives -17 / 3 = -5, which is row 5.
    return std::abs((-18 - index) / 3);
}

int ASongModeController::PropertyIndexColumn(int index)
{
    // For example, -17 gives |−1| mod 3 = 1 (pattern column), and -1 gives 17 mod 3 = 2 (repeat
    // column).
    return std::abs(-18 - index) % 3;
}

int ASongModeController::SelectedPatternOffsetFromCurrent() const
{
    // Only a cell index carries a row offset. The song name and the soft keys both stand for the
    // current entry, at offset 0.
    if (fSelectedPropertyIndex >= -18 && fSelectedPropertyIndex <= -1)
        return PropertyIndexRow(fSelectedPropertyIndex);
    return 0;
}

ASong::APatternEntry* ASongModeController::SelectedEntry()
{
    ASong* song = Song();
    // The result is null when there is no song. Otherwise the song resolves the offset counted
    // from its current entry.
    return song != nullptr ? song->GetPatternByOffset(SelectedPatternOffsetFromCurrent()) : nullptr;
}

bool ASongModeController::SelectPagePropertyAtIndex(int index)
{
    ASongScreen* screen = CurrentScreen();
    if (screen == nullptr)
        return false;
    // Soft keys 0 to 3 are selected directly, and any higher index is refused.
    if (index >= 0)
    {
        if (index > 3)
            return false;
        screen->SelectFButton(AScreen::FButtonIndex(index));
        fSelectedPropertyIndex = index;
        return true;
    }
    const int row = PropertyIndexRow(index);
    ASong* song = Song();
    const int current = song != nullptr ? song->GetCurrentPatternIndex() : 0;
    const int count = song != nullptr ? song->GetPatternCount() : 0;
    // This is the number of entry rows that can be shown from the current entry onwards. For
    // example, 5 entries with current 3 on a six-row screen give min(2, 6) = 2.
    const int visible = std::min(count - current, screen->NumberOfDisplayedPatterns());
    // Outside editing only the song name and the soft keys can be selected. A cell request made
    // from a soft key lands on the song name, and one made from anywhere else goes to soft key 0.
    if (!Editing())
    {
        if (index > kSongNameIndex)
        {
            if (fSelectedPropertyIndex >= 0)
                index = kSongNameIndex;
            else
                return SelectPagePropertyAtIndex(0);
        }
    }
    else if (fSelectedPropertyIndex >= 0 && index > kSongNameIndex)
    {
        // Leaving a soft key for the cells lands on the repeat cell of the last visible row. For
        // example, visible 2 gives -13 (row 1, column 2). The max keeps row 0 when no rows are
        // visible.
        index = 3 * std::max(visible, 1) - 19;
    }
    else if (index > kSongNameIndex && current + row >= count)
    {
        SelectPagePropertyAtIndex(0);
        return true;
    }
    // The selection is stored only after a selector exists and has been called with the row.
    const Selector* selector = SelectorFor(index);
    if (selector == nullptr)
        return false;
    (screen->**selector)(static_cast<unsigned long>(PropertyIndexRow(index)), true);
    fSelectedPropertyIndex = index;
    return true;
}

// The page number is ignored. Each screen has one page, chosen by whether the mode is editing.
void ASongModeController::ShowPage(int)
{
    for (const ASongPropertyHandler*& handler : fFunctionKeyHandlers)
        handler = &sEmptyHandler;
    const ASongPropertyHandler* const* page = Editing() ? kEditPropertyPage : kAuditionPropertyPage;
    for (int i = 0; i < kPropsPerPage; ++i)
        fFunctionKeyHandlers[i] = page[i];
    // The labels, values and dials of all four keys are redrawn after the handlers are swapped in.
    for (int i = 0; i < kPropsPerPage; ++i)
        UpdatePropertyInfo(fFunctionKeyHandlers[i], i);
}

// With only one page, turning the page in either direction redraws the same page.
void ASongModeController::PreviousPage()
{
    ShowPage(0);
}

void ASongModeController::NextPage()
{
    ShowPage(0);
}

void ASongModeController::DisplaySongInfo()
{
    ShowPage(0);
}

void ASongModeController::UpdatePropertyInfo(const ASongPropertyHandler* handler, int index)
{
    ASongScreen* screen = CurrentScreen();
    if (screen == nullptr || handler == nullptr)
        return;
    const AScreen::FButtonIndex key = AScreen::FButtonIndex(index);
    screen->SetFButtonWantsSelection(handler->Selectable(), key);
    // While editing, handlers that are ASongSoftKeyFunction show only their label. Other handlers,
    // such as the empty placeholder, do not.
    if (Editing())
        screen->SetFButtonLabelOnly(dynamic_cast<const ASongSoftKeyFunction*>(handler) != nullptr, key);
    screen->SetFButtonLabel(handler->fName, key);
    screen->SetFButtonValue(std::string(handler->FormattedValue(Song())), key);
    UpdateFunctionButtonDial(handler, index);
}

void ASongModeController::UpdateFunctionButtonDial(const ASongPropertyHandler* handler, int index)
{
    ASongScreen* screen = CurrentScreen();
    if (fCurrentScreen != kEditScreen || screen == nullptr || handler == nullptr)
        return;
    float fraction = 0.0f;
    // The dial shows (value − minimum) ÷ range. For example, value 5, minimum 1 and range 8 give
    // 0.5. Non-properties and a zero range stay at 0, which avoids a division by zero.
    if (dynamic_cast<const ASongNonProperty*>(handler) == nullptr && Song() != nullptr && handler->Range() != 0)
        fraction = static_cast<float>(handler->Value(Song()) - handler->Minimum()) / static_cast<float>(handler->Range());
    screen->SetFButtonPercentage(fraction, AScreen::FButtonIndex(index));
}

bool ASongModeController::HandleFunctionButtonPress(int key)
{
    const bool edit = fCurrentScreen == kEditScreen;
    switch (key)
    {
        case 0:
            if (edit)
            {
                // Seeking moves the current entry, so the selection returns to row 0 in the same
                // column. For example, -13 (row 1, column 2) becomes -16.
                HandleSeekToBeginning();
                SelectPagePropertyAtIndex(PropertyIndexColumn(fSelectedPropertyIndex) - 18);
            }
            else
                HandleRename();
            return true;
        case 1:
            if (edit)
            {
                HandleSeekToEnd();
                SelectPagePropertyAtIndex(PropertyIndexColumn(fSelectedPropertyIndex) - 18);
            }
            else
                HandleEdit();
            return true;
        case 2:
            if (edit)
                InsertPattern();
            else
            {
                // The key labelled New passes index -1 to SetSongByIndex and then opens editing on
                // the result.
                SetSongByIndex(-1);
                HandleEdit();
            }
            return true;
        case 3:
            if (edit)
                DeleteSelectedPattern();
            else
                Browse();
            return true;
        // Keys 5 and 6 turn pages.
        case 5:
            PreviousPage();
            return true;
        case 6:
            NextPage();
            return true;
        // Any other key is tried as a property index. It returns false so that the caller can keep
        // handling it.
        default:
            SelectPagePropertyAtIndex(key);
            return false;
    }
}

void ASongModeController::ScaleDataStepEventInfo(DataInfo* info, uint32_t modifiers, uint32_t when, bool& relative)
{
    // Step scaling applies only when the selected index falls in column 2. Otherwise the event
    // info is left as the caller passed it.
    if (PropertyIndexColumn(fSelectedPropertyIndex) == 2)
        AModeController::ScaleDataStepEventInfo(info, modifiers, when, relative, AProperty::kStepUnits, 0.0f, true);
}

bool ASongModeController::SetSelectedProperty(const DataInfo* info, bool relative, bool)
{
    ASong* song = Song();
    const int selection = fSelectedPropertyIndex;
    if (song == nullptr)
        return false;
    // A turn on a soft key changes nothing.
    if (selection >= 0)
        return false;
    const bool started = fTransport.Started();
    // Every selection except the part cell of row 0 stops the transport, and playback resumes at
    // the end if it was running.
    if (selection != -18)
        fTransport.Stop(true);
    // Outside editing, or on the song name, the wheel edits nothing. A running song has its data
    // reloaded and restarts only if the current entry loaded, and the call reports that nothing
    // changed.
    if (!Editing() || selection == kSongNameIndex)
    {
        if (started)
        {
            song->LoadData();
            const ASong::APatternEntry* current = song->GetCurrentPattern();
            if (current != nullptr && current->IsLoaded())
                fTransport.Start(true);
        }
        return false;
    }
    ASong::APatternEntry* entry = SelectedEntry();
    if (entry == nullptr)
        return false;
    switch (PropertyIndexColumn(selection))
    {
        case 0:
            // In the part column the wheel seeks: a positive delta moves forward, and a zero,
            // negative or missing delta moves backward.
            if (info != nullptr && info->delta > 0.0f)
                return HandleSeekForward();
            return HandleSeekBackward();
        case 1:
        {
            // The transport's media is detached while the entry's pattern file changes, and the
            // song is attached again afterwards.
            fTransport.SetMedia(nullptr);
            Core::ResetControlValues();
            const int size = fPatternList != nullptr ? static_cast<int>(fPatternList->Size(true)) : 0;
            if (size > 0)
            {
                // If the entry's file is not in the pattern list, the search starts from the last
                // file.
                int start = size - 1;
                if (fPatternList->Select(entry->GetPatternFile()))
                    start = static_cast<int>(fPatternList->CurrentIndex());
                const int index = CalculateNewIndex(start, size, info, relative, true);
                fPatternList->SelectIndex(static_cast<unsigned>(index));
                const std::lock_guard<std::recursive_mutex> lock(fSongLock);
                entry->SetPatternFile(fPatternList->CurrentFile());
                song->AddEndPattern();
                song->SetDirty();
            }
            if (started)
            {
                // When the song was playing, the new pattern is loaded now and its repeat count
                // restarts at 1.
                entry->LoadPattern();
                entry->SetCurrentRepeat(1);
            }
            fTransport.SetMedia(song);
            UpdatePatternInfo();
            break;
        }
        default:
        {
            // The repeat count is stepped as a zero-based index over MaxRepeatCount() − 1. For
            // example, count 3 becomes index 2, a step of +1 gives 3, and that is stored as count
            // 4.
            const int count = CalculateNewIndex(entry->GetRepeatCount() - 1, ASong::MaxRepeatCount() - 1, info,
                                                relative, false) + 1;
            {
                const std::lock_guard<std::recursive_mutex> lock(fSongLock);
                entry->SetRepeatCount(count);
                song->SetDirty();
            }
            UpdatePatternInfo();
            break;
        }
    }
    if (started)
    {
        // The current beat data is broadcast before playback restarts from the edited entry.
        song->BroadcastCurrentBeatData(false);
        fTransport.Start(true);
        UpdatePatternInfo();
    }
    return true;
}

void ASongModeController::InsertPattern()
{
    ASong* song = Song();
    if (song == nullptr)
        return;
    {
        const std::lock_guard<std::recursive_mutex> lock(fSongLock);
        // An empty entry goes in before the selected row's entry. The lock keeps realtime seeks
        // from seeing the list while it changes.
        song->InsertPatternBeforeOffset(SelectedPatternOffsetFromCurrent(), ASong::APatternEntry());
    }
    UpdatePatternInfo();
}

bool ASongModeController::HandleInsertCopy()
{
    // The song name copies the song, and the part column while editing copies or pastes an entry.
    // Anything else is consumed without change.
    if (fSelectedPropertyIndex == kSongNameIndex)
        return HandleInsertCopySong();
    if (Editing() && PropertyIndexColumn(fSelectedPropertyIndex) == 0)
        return HandleInsertCopyPattern();
    return true;
}

bool ASongModeController::HandleInsertCopyPattern()
{
    ASong* song = Song();
    if (song == nullptr)
        return true;
    const int offset = SelectedPatternOffsetFromCurrent();
    {
        const std::lock_guard<std::recursive_mutex> lock(fSongLock);
        // Each press alternates between two steps. The first press copies the selected entry, and
        // the second inserts that copy before the selected row and clears it. Copying the end
        // entry does not arm a paste.
        if (fHasCopiedEntry)
        {
            song->InsertPatternBeforeOffset(offset, fCopiedEntry);
            fHasCopiedEntry = false;
        }
        else if (const ASong::APatternEntry* entry = song->GetPatternByOffset(offset))
        {
            fCopiedEntry = *entry;
            fHasCopiedEntry = !entry->IsEndEntry();
        }
    }
    UpdatePatternInfo();
    return true;
}

bool ASongModeController::HandleDelete()
{
    if (Song() == nullptr)
        return true;
    if (fSelectedPropertyIndex == kSongNameIndex)
    {
        // The song itself can be deleted only when this mode is not a child controller.
        if (!IsChildController())
            HandleDeleteObject();
    }
    else if (Editing() && fSelectedPropertyIndex >= -18 && fSelectedPropertyIndex <= -1)
    {
        DeleteSelectedPattern();
    }
    return true;
}

void ASongModeController::DeleteSelectedPattern()
{
    ASong* song = Song();
    // A song with fewer than two entries is left unchanged.
    if (song == nullptr || song->GetPatternCount() < 2)
        return;
    const bool started = fTransport.Started();
    // Playback is stopped around the deletion and restarted only if it was running before.
    if (started)
        HandleStop();
    {
        const std::lock_guard<std::recursive_mutex> lock(fSongLock);
        song->DeletePatternAtOffset(SelectedPatternOffsetFromCurrent());
    }
    UpdatePatternInfo();
    if (started)
        HandlePlay();
}

bool ASongModeController::SetPatternFileForSelectedSlot(const AHardwareFile& file)
{
    ASong* song = Song();
    ASong::APatternEntry* entry = SelectedEntry();
    if (song == nullptr || entry == nullptr)
        return false;
    const bool started = fTransport.Started();
    if (started)
        HandleStop();
    {
        const std::lock_guard<std::recursive_mutex> lock(fSongLock);
        entry->SetPatternFile(file);
        song->AddEndPattern();
        song->SetDirty();
    }
    UpdatePatternInfo();
    // The result is HandlePlay's only when the song was playing. Otherwise the result is false
    // even though the file was set.
    return started ? HandlePlay() : false;
}

void ASongModeController::SetPatternFileForCurrentSlot(const AHardwareFile& file)
{
    ASong* song = Song();
    if (song == nullptr || song->GetCurrentPattern() == nullptr)
        return;
    // This acts on the song's current entry, not the selected row, because pattern mode fills the
    // current entry.
    song->GetCurrentPattern()->SetPatternFile(file);
    song->AddEndPattern();
    song->SetDirty();
    UpdatePatternInfo();
}

void ASongModeController::SetPatternForCurrentSlot(APattern* pattern)
{
    ASong* song = Song();
    if (song == nullptr || song->GetCurrentPattern() == nullptr || pattern == nullptr)
        return;
    // Copied before and dropped after the entry lock, which the audio thread only tries: it
    // holds just the swap, so playback skips no stretch for the copy.
    std::shared_ptr<APattern> replaced = ASong::APatternEntry::CopyOf(*pattern);
    {
        const std::lock_guard<std::recursive_mutex> lock(song->EntryLock());
        // SetPattern hands back the entry's previous pattern. That pattern stays in replaced until
        // the function returns.
        replaced = song->GetCurrentPattern()->SetPattern(std::move(replaced));
    }
    song->AddEndPattern();
    song->SetDirty();
    UpdatePatternInfo();
}

void ASongModeController::UpdatePatternInfo()
{
    ASong* song = Song();
    ASongScreen* screen = CurrentScreen();
    if (song == nullptr || screen == nullptr)
        return;
    const bool audition = fCurrentScreen == kAuditionScreen;
    const int rows = screen->NumberOfDisplayedPatterns();
    int j = 0;
    {
        const std::lock_guard<std::recursive_mutex> lock(fSongLock);
        const std::lock_guard<std::recursive_mutex> entries(song->EntryLock());
        const int current = song->GetCurrentPatternIndex();
        // The audition screen starts one row above the current entry, showing the previous entry
        // or ">> Start" there.
        int offset = audition ? -1 : 0;
        bool end = false;
        const bool playing = fTransport.Started();
        // Filling stops after the first end entry or missing entry, and j is left as the number of
        // rows written.
        for (; j < rows && !end; ++j, ++offset)
        {
            const ASong::APatternEntry* entry = song->GetPatternByOffset(offset);
            std::string number, name, repeat, currentRepeat;
            bool exists = true;
            if (entry != nullptr)
            {
                // Part numbers are 1-based positions. For example, current 4 at offset -1 shows
                // "4".
                number = std::to_string(current + offset + 1);
                repeat = std::to_string(entry->GetRepeatCount());
                if (playing && offset == 0)
                    currentRepeat = std::to_string(entry->GetCurrentRepeat());
                name = entry->GetPatternFile().GetFileBaseName();
                // An entry with an empty file name is the end entry. Audition shows ">> End" with
                // no number, and editing shows "< New >" as the slot to fill.
                if (name.empty())
                {
                    end = true;
                    repeat.clear();
                    currentRepeat.clear();
                    if (audition)
                    {
                        name = ">> End";
                        number.clear();
                    }
                    else
                        name = "< New >";
                }
                else
                    exists = entry->GetPatternFile().IsThere() && !entry->IsUnreadable();
            }
            else if (audition && j == 0)
            {
                name = ">> Start";
            }
            else
            {
                end = true;
            }
            screen->SetPatternPart(static_cast<unsigned long>(j), number);
            screen->SetPatternName(static_cast<unsigned long>(j), name, exists);
            screen->SetPatternRepeatCount(static_cast<unsigned long>(j), repeat, currentRepeat);
        }
        const int sel = fSelectedPropertyIndex;
        // If the selected cell's row became the first blank row j, the selection moves up to row j
        // − 1 in the same column. For example, j = 3 and column 1 give -11.
        if (sel >= -17 && sel <= -1 && PropertyIndexRow(sel) == j && j > 0)
            SelectPagePropertyAtIndex(PropertyIndexColumn(sel) + 3 * j - 21);
        // Rows left over from a longer list are blanked.
        for (int r = j; r < rows; ++r)
        {
            screen->SetPatternPart(static_cast<unsigned long>(r), "");
            screen->SetPatternName(static_cast<unsigned long>(r), "", true);
            screen->SetPatternRepeatCount(static_cast<unsigned long>(r), "", "");
        }
    }
    const int sel = fSelectedPropertyIndex;
    if (sel < 0)
    {
        // The highlight is reapplied after the rows are rewritten, outside both locks.
        if (const Selector* selector = SelectorFor(sel))
            (screen->**selector)(static_cast<unsigned long>(PropertyIndexRow(sel)), true);
    }
}

void ASongModeController::UpdateBeatClock()
{
    ASongScreen* screen = CurrentScreen();
    // The clock is shown only on the audition screen and only when a beat clock exists.
    if (fCurrentScreen != kAuditionScreen || fBeatClock == nullptr || screen == nullptr)
        return;
    const ABeatClock::Time time = fBeatClock->CurrentTime();
    char bar[16];
    char beat[16];
    // A negative bar or beat shows '-' before the bar's magnitude. For example, bar -2 and beat 3
    // give "-002" and "03". 16 bytes hold any int.
    std::snprintf(bar, sizeof bar, "%c%03d", (time.bar < 0 || time.beat < 0) ? '-' : ' ', std::abs(time.bar));
    std::snprintf(beat, sizeof beat, "%02d", std::abs(time.beat));
    screen->SetTime(bar, beat);
}
