/*
 * Drives the volume overlay. It fills a three-row window of the input or output level table on
 * AVolumeScreen, moves the page and selection on F1, F2 and the cursor, and writes data-control
 * changes to the installed ASystemSettings. Two other threads only feed it: PortTimerFired stores
 * meter levels in atomics and sets fLevelsRead, and ScreenControlChanged appends gauge drags to
 * fDrags under fDragLock, each then posting a Redraw. The Redraw case of HandleEventImpl applies
 * both on the firmware thread. The selection is a negative offset, -3 to -1, that is added to
 * kRows and fFirstProperty to find the table entry.
 */
#include "firmware/modes/system/AVolumeModeController.h"

#include "engine/core/facade/CoreLevels.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AEnvelope.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/lcd/screens/AScreenManager.h"
#include "base/messages/BroadcastMessageId.h"
#include "firmware/core/events/APortTimer.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/modes/system/properties/VolumeProperties.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>

using namespace VolumeProperties;

// ConfigureFor uses entry 0 for the output configuration and entry 1 for input; each gives the
// meter's label and the lowest and highest ends of its display range.
const AVolumeModeController::MeterConfig AVolumeModeController::kMeterConfigs[2] = {{"Output", -54.0f, 3.0f},
                                                                                    {"Input", -60.0f, -9.0f}};

namespace
{
    constexpr int kRows = AVolumeScreen::kNumRows;
    constexpr unsigned long kMeterPeriod = 100;

    // Used when no reader is set: the engine's peak values become the peaks, and its RMS values
    // become the levels.
    AVolumeModeController::MeterLevels EngineLevels()
    {
        AVolumeModeController::MeterLevels levels{};
        levels.rightPeak = Core::GetPeakValueR();
        levels.leftPeak = Core::GetPeakValueL();
        levels.rightLevel = Core::GetRmsR();
        levels.leftLevel = Core::GetRmsL();
        return levels;
    }

    // Atomic because SetMeterReader stores it while PortTimerFired loads it on the port-timer
    // thread.
    std::atomic<AVolumeModeController::MeterReader> gMeterReader{nullptr};

    void PostRedraw()
    {
        AFirmwareServices::Post(AFirmwareEvent(Redraw, nullptr, 0, nullptr, kNoModifiers));
    }
}

void AVolumeModeController::SetMeterReader(MeterReader reader)
{
    gMeterReader.store(reader);
}

AVolumeModeController::AVolumeModeController(AModeController* parent) : AModeController(Volume, parent)
{
    fScreen.SetTitle("Edit Volumes");
    fScreen.SetFButtonLabel("Scroll Up", AScreen::kFButton1);
    fScreen.SetFButtonLabel("Scroll Down", AScreen::kFButton2);
    fScreen.SetFButtonLabel("", AScreen::kFButton3);
    fScreen.SetFButtonLabel("Exit", AScreen::kFButton4);
    fScreen.AddControlListener(this);
    if (APortTimer* timer = APortTimer::FirmwareTimer())
    {
        try
        {
            timer->AddTimerClient(this, kMeterPeriod);
            // Set only after AddTimerClient has returned, so a throw leaves it false.
            fTimerRunning = true;
        }
        catch (...)
        {
            // No timer: the meter stays still, the levels can still be edited.
        }
    }
}

AVolumeModeController::~AVolumeModeController()
{
    // First off the timer, so that no meter reading runs while the screen goes.
    if (APortTimer* timer = APortTimer::FirmwareTimer())
        timer->RemoveTimerClient(this);
    AScreenManager::Installed()->PopScreen(&fScreen);
}

// Table and TableSize both switch on fConfiguration, so they always describe the same array.
const AVolumeProperty* const* AVolumeModeController::Table() const
{
    return fConfiguration == kOutputConfiguration ? gOutputProperties : gInputProperties;
}

int AVolumeModeController::TableSize() const
{
    return fConfiguration == kOutputConfiguration ? static_cast<int>(kNumOutputProperties)
                                                  : static_cast<int>(kNumInputProperties);
}

// Each activation starts on the input table with the page and selection reset, and the rows are
// filled before the screen is pushed.
void AVolumeModeController::Activate()
{
    AModeController::Activate();
    ConfigureFor(kInputConfiguration);
    AScreenManager::Installed()->PushScreen(&fScreen, this);
    LightModeLed(GetModeType(), true);
}

// The page goes back to the top and the selection to MinPropertyIndex, -3. SelectedPropertyHandler
// maps that to entry 3 + 0 - 3 = 0, which matches screen row 0, selected below.
void AVolumeModeController::ConfigureFor(VolumeConfiguration configuration)
{
    fConfiguration = configuration;
    const MeterConfig& meter = kMeterConfigs[configuration == kOutputConfiguration ? 0 : 1];
    fScreen.SetMeterLabel(meter.label);
    fScreen.SetMeterRange(meter.lowest, meter.highest);
    fFirstProperty = 0;
    fSelectedPropertyIndex = MinPropertyIndex();
    fScreen.SelectProperty(0, true);
    UpdatePageProperties();
}

void AVolumeModeController::UpdatePageProperties()
{
    // With fewer than kRows entries left, only those rows are filled and the rest are blanked
    // below. For example, a table of 5 at fFirstProperty 3 fills 2 rows.
    const int shown = std::min(kRows, TableSize() - fFirstProperty);
    for (int i = 0; i < shown; ++i)
    {
        const AVolumeProperty& property = *Table()[fFirstProperty + i];
        // The row comes from the property's own Index(), so an entry lands on row i only if its
        // Index() equals its position in the table.
        const int row = static_cast<int>(property.Index()) - fFirstProperty;
        fScreen.SetPropertyName(row, property.fName);
        fScreen.ShowPropertyGauge(row, true);
        DisplayPropertyValue(property);
        // Only the input table's entry at kInputConfiguration gets two gauge ticks; every other
        // row gets none.
        fScreen.SetPropertyNumTicks(row, &property == gInputProperties[kInputConfiguration] ? 2 : 0);
    }
    // std::max keeps the loop from starting below 0 if fFirstProperty passes the table's end.
    for (int row = std::max(shown, 0); row < kRows; ++row)
    {
        fScreen.SetPropertyName(row, EmptyProperty().fName);
        fScreen.ShowPropertyGauge(row, false);
        fScreen.SetPropertyValue(row, "", 0.0f);
    }
}

void AVolumeModeController::DisplayPropertyValue(const AVolumeProperty& property)
{
    ASystemSettings* settings = ASystemSettings::Installed();
    const int value = property.Value(settings);
    // Minus infinity sits at the bottom of the gauge; a row without a value (no settings yet)
    // shows an empty one.
    const bool bottom = value == AVolumeProperty::kMinusInfinity || value == AVolumeProperty::kNoValue;
    const float position = property.PercentOfRange(bottom ? property.Minimum() : value);
    const std::string text = property.FormattedValue(settings);
    // The row is again Index() minus fFirstProperty, so callers must pass a property on the
    // current page; any other property gives a row outside 0 to 2.
    fScreen.SetPropertyValue(static_cast<int>(property.Index()) - fFirstProperty, text, position);
}

// index is relative to the page's bottom: -3 to -1 are screen rows 0 to 2. The value 100 is
// accepted and changes nothing.
bool AVolumeModeController::SelectPagePropertyAtIndex(int index)
{
    const int count = TableSize();
    if (index == 100)
        return true;
    bool pageChanged = false;
    // One past the bottom scrolls down. With the selection at -1 and 4 or more entries, F2 passes
    // 0, which becomes -1 again while fFirstProperty goes from 0 to 1 and the page is refilled.
    if (index == 0)
    {
        index = -1;
        if (fFirstProperty + 1 <= count - kRows)
        {
            ++fFirstProperty;
            pageChanged = true;
        }
    }
    else if (index < -kRows)
    {
        // Above the top row the mirror case applies: the index clamps to -3, and the page scrolls
        // up by one unless it is already at 0.
        index = -kRows;
        if (fFirstProperty - 1 >= 0)
        {
            --fFirstProperty;
            pageChanged = true;
        }
    }
    // Rows past the table's entry count are not selectable, and a positive index that passes this
    // check only reaches the debug log.
    if (kRows + index < count)
    {
        if (kRows + index >= kRows)
        {
            juce::Logger::outputDebugString(
                "Bad index passed to AVolumeModeController::SelectPagePropertyAtIndex: " + juce::String(index));
        }
        else
        {
            fScreen.SelectProperty(kRows + index, true);
            fSelectedPropertyIndex = index;
            if (pageChanged)
                UpdatePageProperties();
        }
    }
    return true;
}

int AVolumeModeController::MinPropertyIndex() const
{
    return -kRows;
}

int AVolumeModeController::SelectedPropertyIndex() const
{
    return fSelectedPropertyIndex;
}

// For example, fFirstProperty 2 and selection -2 give entry 3 + 2 - 2 = 3. Any result outside the
// table yields null.
const AVolumeProperty* AVolumeModeController::SelectedPropertyHandler() const
{
    const int index = kRows + fFirstProperty + fSelectedPropertyIndex;
    if (index < 0 || index >= TableSize())
        return nullptr;
    return Table()[index];
}

void AVolumeModeController::ScaleDataStepEventInfo(DataInfo* info, uint32_t modifiers, uint32_t when, bool& relative)
{
    const AVolumeProperty* property = SelectedPropertyHandler();
    if (property == nullptr)
        return;
    AModeController::ScaleDataStepEventInfo(info, modifiers, when, relative, property->GetPropertyUnits(), 0.0f, true);
}

// The rotation flag is ignored. The delta goes to the installed settings, relative or absolute as
// asked, and only the changed row is redrawn.
bool AVolumeModeController::SetSelectedProperty(const DataInfo* info, bool relative, bool)
{
    const AVolumeProperty* property = SelectedPropertyHandler();
    if (property == nullptr || info == nullptr)
        return false;
    property->SetValue(ASystemSettings::Installed(), info->delta, relative);
    DisplayPropertyValue(*property);
    return true;
}

bool AVolumeModeController::HandleEventImpl(const AFirmwareEvent& event)
{
    switch (event.Type())
    {
        case FunctionButton:
            HandleFunctionButtonPress(event.IntValue()); // F4: nothing of this controller is touched afterwards
            return true;
        case Cursor:
        case CursorStep:
            HandleCursorEvents(event);
            return true;
        case Data:
        case DataStep:
            // When HandleDataEvents does not take the event, its data is deallocated here.
            if (!HandleDataEvents(event))
                AFirmwareEvent::DeallocateData(event);
            return true;
        case Exit:
            HandleExit();
            return true;
        case Redraw:
            ApplyControlChanges();
            ApplyMeterLevels();
            return false; // others may wait for it too
        default:
            return false;
    }
}

void AVolumeModeController::HandleFunctionButtonPress(int key)
{
    if (key == AScreen::kFButton1)
        SelectPagePropertyAtIndex(fSelectedPropertyIndex - 1);
    else if (key == AScreen::kFButton2)
        SelectPagePropertyAtIndex(fSelectedPropertyIndex + 1);
    else if (key == AScreen::kFButton4)
        HandleExit();
}

void AVolumeModeController::HandleExit()
{
    // Closed through the parent; nothing of this controller is touched afterwards.
    if (AModeController* parent = GetParentController())
        parent->DeleteChildController();
    else
        Deactivate(false);
}

// The force flag is ignored. The LED goes out and the screen is popped before FinishDeactivate,
// and the result is always true.
bool AVolumeModeController::HandleDeactivate(bool)
{
    LightModeLed(GetModeType(), false);
    AScreenManager::Installed()->PopScreen(&fScreen);
    FinishDeactivate();
    return true;
}

void AVolumeModeController::UpdateImpl(ADisplay& display)
{
    fScreen.Display(display);
}

bool AVolumeModeController::WantsChildMode(MajorMode)
{
    return false;
}

void AVolumeModeController::PortTimerFired(int)
{
    const MeterReader reader = gMeterReader.load();
    const MeterLevels levels = reader != nullptr ? reader() : EngineLevels();
    fLevels[0] = levels.leftLevel;
    fLevels[1] = levels.rightLevel;
    fLevels[2] = levels.leftPeak;
    fLevels[3] = levels.rightPeak;
    // The flag is set after all four stores. Several ticks before one Redraw just overwrite the
    // values, so only the newest are shown.
    fLevelsRead = true;
    PostRedraw();
}

void AVolumeModeController::ApplyMeterLevels()
{
    // exchange clears the flag, so a Redraw with no new reading since the last one leaves the
    // meter alone.
    if (!fLevelsRead.exchange(false))
        return;
    fScreen.SetMeter(fLevels[0].load(), fLevels[1].load(), fLevels[2].load(), fLevels[3].load());
}

// Only the delta and the row's identifier, which is its property name, are queued; the absolute
// value is dropped.
void AVolumeModeController::ScreenControlChanged(float, float delta, std::string identifier)
{
    {
        const std::lock_guard<std::mutex> lock(fDragLock);
        fDrags.emplace_back(std::move(identifier), delta);
    }
    PostRedraw();
}

void AVolumeModeController::ApplyControlChanges()
{
    std::vector<std::pair<std::string, float>> drags;
    {
        const std::lock_guard<std::mutex> lock(fDragLock);
        // Swapping empties fDrags and keeps the lock held only briefly; drags that arrive while
        // these are applied wait for the next Redraw.
        drags.swap(fDrags);
    }
    for (const auto& drag : drags)
    {
        // Drags are matched by name against the input table only, whatever fConfiguration is, and
        // unknown names are skipped.
        const AVolumeProperty* const* end = gInputProperties + kNumInputProperties;
        const AVolumeProperty* const* row = std::find_if(gInputProperties, end, [&drag](const AVolumeProperty* property) {
            return drag.first == property->fName;
        });
        if (row == end)
            continue;
        (*row)->SetValue(ASystemSettings::Installed(), drag.second, false);
        UpdatePageProperties();
        // Only a change to the input gain entry is broadcast as kMsgVolumeChanged.
        if (*row == gInputProperties[kInputGain])
            ABroadcaster::BroadcastMessage(kMsgVolumeChanged, AEnvelope());
    }
}
