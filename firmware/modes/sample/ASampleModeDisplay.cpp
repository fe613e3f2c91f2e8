// Sample mode's selection, pages, data controls, LCD drags and what it shows of the sample.
#include "firmware/modes/sample/ASampleModeController.h"

#include "engine/samples/Sample.h"
#include "base/util/Utility.h"
#include "firmware/modes/model/sample/AWaveDisplay.h"
#include "firmware/modes/sample/properties/ASampleSoftKeyFunction.h"
#include "firmware/modes/sample/screens/ASampleScreen.h"
#include "firmware/modes/system/ASystemSettings.h"

#include <algorithm>
#include <exception>

namespace
{
    // Frames of 1 GiB of 32-bit stereo audio: the longest take.
    constexpr int kMaxRecordingFrames = 134217728;

    // Null-safe test used both as the soft-key search filter and to decide whether a slot may keep
    // the selection, so an empty slot (null handler) never holds the selection.
    bool IsSelectable(const ASamplePropertyHandler* handler)
    {
        return handler != nullptr && handler->Selectable();
    }
}

// Maps a screen-level index to the shown screen's highlight. Both -8 and -1 light the sample name,
// and -7 lights the category. Any other index, or no shown screen, returns false without touching
// the screen.
bool ASampleModeController::CallSelector(int index, bool on)
{
    ASampleScreen* screen = ShownScreen();
    if (screen == nullptr)
        return false;
    switch (index)
    {
        case kSampleNameIndex:
        case -1:
            screen->SelectSample(on);
            return true;
        case kCategoryIndex:
            screen->SelectCategory(on);
            return true;
        default:
            return false;
    }
}

// Soft keys (index 0 and up) are searched on the current page for the next selectable one. The
// search runs backwards when the index is below the current selection and forwards otherwise. For
// example, with slot 2 selected, index 1 searches back from 1 and index 3 searches forward from 3.
// Negative indices are the screen-level items.
bool ASampleModeController::SelectPagePropertyAtIndex(int index)
{
    ASampleScreen* screen = ShownScreen();
    if (screen == nullptr)
        return false;
    const Layout& layout = *fLayouts[fScreenIndex];
    if (index >= 0)
    {
        const int found = index < fSelectedPropertyIndex
                              ? layout.FindPreviousSoftKeyIf(index, IsSelectable, fPageIndex)
                              : layout.FindNextSoftKeyIf(index, IsSelectable, fPageIndex);
        // A miss, such as -1 when no key on the page is selectable, leaves the selection as it
        // was.
        if (found < 0 || found > 3)
            return false;
        // The name and category highlights are separate from the soft-key highlight, so leaving a
        // screen-level item has to switch its highlight off explicitly.
        if (fSelectedPropertyIndex < 0)
            CallSelector(fSelectedPropertyIndex, false);
        screen->SelectFButton(AScreen::FButtonIndex(found));
        fSelectedPropertyIndex = found;
        return true;
    }
    int target = index;
    // On the audition screen, indices -6 to -1 are remapped. Coming from a soft key they land on
    // the category. Coming from a screen-level item they jump to soft key 0, and the recursive
    // call takes the non-negative branch.
    if (fScreenIndex == kAuditionScreen && index > kCategoryIndex)
    {
        if (fSelectedPropertyIndex >= 0)
        {
            target = kCategoryIndex;
        }
        else
        {
            return SelectPagePropertyAtIndex(0);
        }
    }
    // Only -8, -7 and -1 are real screen-level items; any other negative index is refused.
    if (target != kSampleNameIndex && target != kCategoryIndex && target != -1)
        return false;
    // The highlight of the previous screen-level item is cleared unless it is the target itself,
    // so reselecting the same item does not blink.
    if (fSelectedPropertyIndex < 0 && fSelectedPropertyIndex != target)
        CallSelector(fSelectedPropertyIndex, false);
    CallSelector(target, true);
    fSelectedPropertyIndex = target;
    return true;
}

// Only a soft-key selection inside the layout's variable slots has a handler. Screen-level items
// (negative indices) and slots past the count give null.
const ASamplePropertyHandler* ASampleModeController::SelectedPropertyHandler() const
{
    const Layout& layout = *fLayouts[fScreenIndex];
    if (fSelectedPropertyIndex < 0 || fSelectedPropertyIndex >= layout.VariableSlotCount())
        return nullptr;
    return layout.HandlerAt(fPageIndex, static_cast<unsigned long>(fSelectedPropertyIndex));
}

// An out-of-range page is refused and fPageIndex stays unchanged. Otherwise all four slots are
// redrawn (label, selectability and value). A selection sitting on a slot that is empty or
// unselectable on the new page moves one slot left. For example, slot 2 becomes 1, and slot 0
// becomes -1, the name reached from soft key 0.
bool ASampleModeController::ShowPage(int page)
{
    const Layout& layout = *fLayouts[fScreenIndex];
    if (page < 0 || page >= static_cast<int>(layout.PageCount()))
        return false;
    fPageIndex = page;
    ASampleScreen* screen = ShownScreen();
    for (int slot = 0; slot < 4; ++slot)
    {
        const ASamplePropertyHandler* handler = layout.HandlerAt(page, slot);
        UpdatePropertyInfo(handler, slot);
        if (!IsSelectable(handler) && slot == fSelectedPropertyIndex)
        {
            fSelectedPropertyIndex = slot - 1;
            if (screen != nullptr)
                screen->SelectFButton(AScreen::FButtonIndex(slot - 1));
        }
    }
    return true;
}

void ASampleModeController::NextPage()
{
    // Forward paging wraps: with 3 pages, page 2 goes to page 0.
    const int count = static_cast<int>(fLayouts[fScreenIndex]->PageCount());
    if (count > 0)
        ShowPage((fPageIndex + 1) % count);
}

void ASampleModeController::PreviousPage()
{
    const int count = static_cast<int>(fLayouts[fScreenIndex]->PageCount());
    if (count <= 0)
        return;
    // From page 0, count is used instead of 0 so the modulo never sees a negative number. With 3
    // pages, page 0 gives (3 - 1) % 3 = 2, and page 2 gives 1.
    const int page = fPageIndex == 0 ? count : fPageIndex;
    ShowPage((page - 1) % count);
}

// Only the sign of the direction counts; zero counts as backwards. The list selection steps by one
// and wraps at both ends. SetSampleByIndex(0) then takes the list's new current entry, and
// SampleChanged loads it, possibly through the save prompt. With a single entry, next equals
// current, so only the reload happens.
void ASampleModeController::SelectNeighbourSample(float direction)
{
    if (!fSampleList)
        return;
    const long count = static_cast<long>(fSampleList->Size(true));
    if (count <= 0)
        return;
    const long current = fSampleList->CurrentIndex();
    long next = direction > 0 ? current + 1 : current - 1;
    if (next >= count)
        next = 0;
    if (next < 0)
        next = count - 1;
    if (next != current)
    {
        fSampleList->SelectIndex(static_cast<unsigned>(next));
        SetSampleByIndex(0);
    }
    SampleChanged();
}

// Data-control input goes to whichever item is selected. On the name, it steps to a neighbouring
// sample. On the category, the delta is truncated toward zero (0.7 gives 0 steps, passed to
// PreviousCategory(0)). Soft-key properties change only while editing. A handler exception returns
// false before anything is redrawn.
bool ASampleModeController::SetSelectedProperty(const DataInfo* info, bool absolute, bool)
{
    if (info == nullptr)
        return false;
    if (fSelectedPropertyIndex == kSampleNameIndex)
    {
        SelectNeighbourSample(info->delta);
        return true;
    }
    if (fSelectedPropertyIndex == kCategoryIndex)
    {
        if (fSampleList)
        {
            const long steps = static_cast<long>(info->delta);
            const bool moved = steps > 0 ? fSampleList->NextCategory(steps) : fSampleList->PreviousCategory(-steps);
            if (moved)
            {
                // After a category move, the first entry the list now points at is loaded.
                SetSampleByIndex(0);
                SampleChanged();
            }
        }
        return true;
    }
    if (!Editing())
        return false;
    const ASamplePropertyHandler* handler = SelectedPropertyHandler();
    if (handler == nullptr)
        return false;
    try
    {
        SetPropertyValue(handler, info, absolute);
        DisplaySampleInfo();
        DisplayPropertyValue(handler, fSelectedPropertyIndex);
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

// Steps are scaled by the handler's units only for a selected soft key. Screen-level items keep
// the raw step, which the name uses by sign and the category truncates.
void ASampleModeController::ScaleDataStepEventInfo(DataInfo* info, uint32_t modifiers, uint32_t when, bool& relative)
{
    const ASamplePropertyHandler* handler = SelectedPropertyHandler();
    if (fSelectedPropertyIndex < 0 || handler == nullptr)
        return;
    AModeController::ScaleDataStepEventInfo(info, modifiers, when, relative, handler->GetPropertyUnits(), 0.0f,
                                            true);
}

// Although the method is const, the handler writes into the current sample. A null handler or null
// info is ignored.
void ASampleModeController::SetPropertyValue(const ASamplePropertyHandler* handler, const DataInfo* info,
                                             bool absolute) const
{
    if (handler != nullptr && info != nullptr)
        handler->SetValue(Sample(), absolute, info->delta);
}

// Runs on the firmware thread with values an LCD drag left behind. For a sample property, the
// normalised value and delta are scaled by range + 1 and applied absolutely. For example, range
// 127 and value 0.5 give 64. The waveform's start and end markers pass their raw value and delta
// relatively to the matching trim property. Unknown identifiers and exceptions return without a
// redraw.
void ASampleModeController::ApplyControlChange(const std::string& identifier, const ControlChange& change)
{
    if (Sample() == nullptr)
        return;
    try
    {
        ASample::PropertyIterator property = ASample::PropertyNamed(identifier);
        if (property != ASample::PropertiesEnd())
        {
            const float range = static_cast<float>((*property)->RangeFor(Sample()) + 1);
            const DataInfo info(range * change.fValue, range * change.fDelta);
            SetPropertyValue(*property, &info, true);
        }
        else if (identifier == AWaveDisplay::kStartPointChangedId || identifier == AWaveDisplay::kEndPointChangedId)
        {
            const char* name = identifier == AWaveDisplay::kStartPointChangedId ? "Start Point" : "End Point";
            const DataInfo info(change.fValue, change.fDelta);
            SetPropertyValue(*ASample::TrimPropertyNamed(name), &info, false);
        }
        else
        {
            return;
        }
    }
    catch (const std::exception&)
    {
        return;
    }
    DisplaySampleInfo();
}

// Pushes every sample field to the shown screen, then redraws the current page's slots through
// ShowPage. The rate is also stored in the atomic fSampleRate for the meter tick's thread; a rate
// of 0 or less falls back to 44100.
void ASampleModeController::DisplaySampleInfo()
{
    ASampleScreen* screen = ShownScreen();
    ASample* sample = Sample();
    if (screen == nullptr || sample == nullptr)
        return;
    screen->SetSampleLength(sample->LengthAsString());
    const int rate = sample->SampleRate() > 0 ? sample->SampleRate() : 44100;
    fSampleRate = rate;
    // Time left is the take limit minus the sample's frames, clamped at 0. For example, 34,217,728
    // frames leave 100,000,000 available, a level of about 0.745.
    const int available = kMaxRecordingFrames - sample->TotalFrames();
    screen->SetTimeAvailable(Utility::SamplesToTime(available > 0 ? available : 0, rate));
    screen->SetTimeAvailableLevel(static_cast<float>(available > 0 ? available : 0) /
                                  static_cast<float>(kMaxRecordingFrames));
    screen->SetSampleCategory(Utility::UpperCase(sample->Category()));
    screen->SetSampleName(sample->Name());
    screen->SetHeaderLocation(sample->File().GetFilesystem());
    screen->SetTrimPoints(sample->TrimStartAsString(), sample->TrimEndAsString());
    screen->UpdateTrimPoints();
    if (sample->Looped())
        screen->SetLoopPoints(static_cast<unsigned long>(sample->LoopStartPoint()),
                              static_cast<unsigned long>(sample->LoopEndPoint()));
    // Every property's gauge is refreshed here, so each call also rewrites the three input sends
    // in the system settings.
    for (ASample::PropertyIterator it = ASample::PropertiesBegin(); it != ASample::PropertiesEnd(); ++it)
        UpdateScreenGauges(*it);
    ShowPage(fPageIndex);
}

// Dispatches on the handler's display name, so renaming a property silently stops its gauge
// updating. Names that are not listed do nothing.
void ASampleModeController::UpdateScreenGauges(const ASamplePropertyHandler* handler)
{
    ASampleScreen* screen = ShownScreen();
    ASample* sample = Sample();
    if (screen == nullptr || handler == nullptr || sample == nullptr)
        return;
    const std::string name = handler->Name();
    const float gauge = handler->GaugeValue(sample);
    if (name == "Inp. Gain")
    {
        screen->SetInputGain(gauge);
    }
    else if (name == "Freak Send" || name == "Delay Send" || name == "Verb Send")
    {
        // The sample's send is also the audio input's send to that bus, which the settings
        // hand on to the engine.
        ASystemSettings* settings = ASystemSettings::Installed();
        // Negative values are clamped to 0 before the unsigned conversion so they cannot wrap to
        // huge sends.
        const unsigned long value = static_cast<unsigned long>(std::max(0, handler->Value(sample)));
        if (name == "Freak Send")
        {
            screen->SetFreakSend(gauge);
            if (settings != nullptr)
                settings->SetInputFreakSend(value);
        }
        else if (name == "Delay Send")
        {
            screen->SetDelaySend(gauge);
            if (settings != nullptr)
                settings->SetInputDelaySend(value);
        }
        else
        {
            screen->SetVerbSend(gauge);
            if (settings != nullptr)
                settings->SetInputVerbSend(value);
        }
    }
    else if (name == "Start Point" || name == "End Point" || name == "Auto Trim")
    {
        screen->SetTrimPoints(sample->TrimStartAsString(), sample->TrimEndAsString());
        screen->UpdateTrimPoints();
    }
    else if (name == "View")
    {
        screen->SetViewMode(sample->ViewMode());
    }
}

// Slot -1 (the name item) has no soft key to write into, so it is skipped.
void ASampleModeController::DisplayPropertyValue(const ASamplePropertyHandler* handler, int slot)
{
    ASampleScreen* screen = ShownScreen();
    if (screen == nullptr || handler == nullptr || slot == -1)
        return;
    const std::string text = handler->FormattedValue(Sample());
    screen->SetFButtonValue(text, AScreen::FButtonIndex(slot));
    UpdateFunctionButtonDial(handler, slot);
    UpdateScreenGauges(handler);
}

void ASampleModeController::UpdateFunctionButtonDial(const ASamplePropertyHandler* handler, int slot)
{
    ASampleScreen* screen = ShownScreen();
    // Dials exist only on the record screen. A soft-key function (an action) shows 0%, and any
    // other property shows its gauge.
    if (screen == nullptr || handler == nullptr || fScreenIndex != kRecordScreen)
        return;
    float percentage = 0.0f;
    if (dynamic_cast<const ASampleSoftKeyFunction*>(handler) == nullptr)
        percentage = handler->GaugeValue(Sample());
    screen->SetFButtonPercentage(percentage, AScreen::FButtonIndex(slot));
}

void ASampleModeController::UpdatePropertyInfo(const ASamplePropertyHandler* handler, int slot)
{
    ASampleScreen* screen = ShownScreen();
    if (screen == nullptr || handler == nullptr)
        return;
    const AScreen::FButtonIndex index = AScreen::FButtonIndex(slot);
    screen->SetFButtonWantsSelection(handler->Selectable(), index);
    // The label-only flag is updated only while editing; outside editing the screen keeps whatever
    // it had.
    if (Editing())
        screen->SetFButtonLabelOnly(dynamic_cast<const ASampleSoftKeyFunction*>(handler) != nullptr, index);
    screen->SetFButtonLabel(handler->Name(), index);
    DisplayPropertyValue(handler, slot);
}

std::string ASampleModeController::FormattedValue(const ASamplePropertyHandler* handler) const
{
    // A null handler gives an empty string rather than a null dereference.
    return handler != nullptr ? handler->FormattedValue(Sample()) : std::string();
}

void ASampleModeController::UpdateScreenSample()
{
    ASampleScreen* screen = ShownScreen();
    // Hands the engine's audio to the shown screen for its waveform; nothing happens without a
    // screen or sample.
    if (screen != nullptr && Sample() != nullptr)
        screen->SetSample(Sample()->Sample());
}
