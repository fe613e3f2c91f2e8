/*
 * A modal dialog that cuts a sample into chops at detected beats and hands the result back through
 * a callback. Each detection runs as ABeatDetectionFunctor on fTask's thread with its own copy of
 * the AutochopData. Its completion arrives as kMsgBeatDetectionDone, and ListenerMessage stores a
 * copy in fFinished under fFinishedLock and posts a redraw. ApplyDetection later moves that copy
 * into fData and the waveform markers on the firmware thread, at every event, before each restart
 * and in End. Changing sensitivity or frequency restarts detection, while the bank control and
 * pads pick and play single chops. End stops detection, calls the callback and deletes the dialog.
 */
#include "firmware/modes/model/sample/AAutochopDialog.h"

#include "base/messages/ABroadcaster.h"
#include "base/messages/ATaskMessage.h"
#include "engine/core/facade/Core.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/sampler/ADSR.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/lcd/controls/AScreenButton.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/modes/model/kit/KitBanks.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace
{
    // Indices passed to End and the callback; only kOkButton makes the callback's first argument
    // true.
    constexpr int kCancelButton = 2;
    constexpr int kOkButton = 3;
    // The job polls for cancellation once per this many frames, keeping the check off most frames.
    constexpr unsigned long kFramesBetweenExitChecks = 512;
    // Frequency() maps the frequency gauge's 0 to 1 onto 150 to 1000.
    constexpr float kLowestFrequency = 150.0f;
    constexpr float kFrequencySpan = 850.0f;
    // Change per step when a gauge is moved by a count of steps rather than proportionally.
    constexpr float kGaugeStep = 0.05f;

    const char* const kBankLabel = " Chop  Bank";
    const char* const kSensitivityLabel = " Sensitivity";
    const char* const kFrequencyLabel = " Frequency";

    // Layout in pixels: the 500-wide dialog holds a bank panel of 500/6 = 83, a sensitivity panel
    // of (500 − 83)/2 = 208 starting at 83, and a frequency panel of 209 starting at 291. All
    // three sit below the header.
    constexpr int kPanelHeight = 29;
    constexpr int kDialogWidth = 500;
    constexpr int kDialogHeight = 240 - 34;
    constexpr int kBankWidth = kDialogWidth / 6;
    constexpr int kSensitivityWidth = (kDialogWidth - kBankWidth) / 2;
    constexpr int kFrequencyLeft = kBankWidth + kSensitivityWidth;
    constexpr int kFrequencyWidth = kDialogWidth - kFrequencyLeft;
    constexpr int kPanelTop = AScreenHeaderMixin::kHeaderHeight;
}

// ---- Job ----

AAutochopDialog::ABeatDetectionFunctor::ABeatDetectionFunctor() : ABeatDetector(44100.0f)
{
}

// The detector starts at 44100; sample rate, sensitivity and frequency are set only when there is
// data with a sample.
AAutochopDialog::ABeatDetectionFunctor::ABeatDetectionFunctor(AutochopData* data, float sensitivity,
                                                              float frequency)
    : ABeatDetector(44100.0f), fData(data)
{
    if (fData && fData->Sample())
    {
        SetSampleRate(static_cast<float>(fData->Sample()->get_sample_rate()));
        SetSensitivity(sensitivity);
        SetFrequency(frequency);
    }
}

// Deep copy: each functor owns its own AutochopData, apart from the dialog's fData and from any
// other copy.
AAutochopDialog::ABeatDetectionFunctor::ABeatDetectionFunctor(const ABeatDetectionFunctor& other)
    : ABeatDetector(other), fData(other.fData ? new AutochopData(*other.fData) : nullptr)
{
}

AAutochopDialog::ABeatDetectionFunctor& AAutochopDialog::ABeatDetectionFunctor::operator=(
    const ABeatDetectionFunctor& other)
{
    if (this != &other)
    {
        ABeatDetector::operator=(other);
        fData.reset(other.fData ? new AutochopData(*other.fData) : nullptr);
    }
    return *this;
}

AAutochopDialog::ABeatDetectionFunctor::~ABeatDetectionFunctor() = default;

// Runs on the task thread. The beats are the frame indices at which the detector fires, as offsets
// into the frames GetSampleInfo reports.
void AAutochopDialog::ABeatDetectionFunctor::operator()(ACancelableTask* task)
{
    if (!fData || task == nullptr)
        return;
    Reset();
    fData->fBeats.clear();
    unsigned long frames = 0;
    const float* left = nullptr;
    const float* right = nullptr;
    GetSampleInfo(fData->Sample(), frames, &left, &right);
    for (unsigned long frame = 0; frame < frames; ++frame)
    {
        // Checks at frames 512, 1024 and so on; a cancelled job keeps the beats found up to that
        // point.
        if (frame > 0 && frame % kFramesBetweenExitChecks == 0 && task->ShouldExit())
            return;
        if (ABeatDetector::operator()(FrameInput(left, right, frame)))
            fData->fBeats.push_back(static_cast<uint32_t>(frame));
    }
}

// ---- Dialog ----

bool AAutochopDialog::Autochop(Callback callback, AModeController* controller, AutochopData* data)
{
    // The dialog owns itself and is deleted in End; false only when there is no data.
    if (data == nullptr)
        return false;
    AAutochopDialog* dialog = new AAutochopDialog();
    dialog->SetSample(data->Sample());
    dialog->SetCallback(callback, controller, data);
    // Show also starts the first detection.
    dialog->Show();
    return true;
}

AAutochopDialog::AAutochopDialog()
    : AScreenHeaderMixin(Size().fWidth, this),
      fTask(kMsgBeatDetectionDone),
      fBackground(ARect(0, 0, kDialogWidth, kDialogHeight), this, kDisplayColorMidnight),
      fBankPanel(ARect(0, kPanelTop, kBankWidth, kPanelHeight), &fBackground, kDisplayColorDeepBlue),
      fBankLabel(ARect(0, kPanelTop, kBankWidth / 2, kPanelHeight), kBankLabel, &fBankPanel),
      fBankControl(ARect(kBankWidth / 2 + 3, kPanelTop + 3, kBankWidth - kBankWidth / 2 - 4, kPanelHeight - 6),
                   ARange(0, KitBanks::kBanksPerKit), 0.0f, true, &fBankPanel),
      fSensitivityPanel(ARect(kBankWidth, kPanelTop, kSensitivityWidth, kPanelHeight), &fBackground,
                        kDisplayColorDeepBlue),
      fSensitivityLabel(ARect(kBankWidth, kPanelTop, kSensitivityWidth / 3, kPanelHeight), kSensitivityLabel,
                        kJustifyRight, &fSensitivityPanel),
      fSensitivityGauge(ARect(kBankWidth + kSensitivityWidth / 3 + 3, kPanelTop + 3,
                              kSensitivityWidth - kSensitivityWidth / 3 - 6, kPanelHeight - 6),
                        true, &fSensitivityPanel),
      fFrequencyPanel(ARect(kFrequencyLeft, kPanelTop, kFrequencyWidth, kPanelHeight), &fBackground,
                      kDisplayColorDeepBlue),
      fFrequencyLabel(ARect(kFrequencyLeft, kPanelTop, kFrequencyWidth / 3, kPanelHeight), kFrequencyLabel,
                      kJustifyRight, &fFrequencyPanel),
      fFrequencyGauge(ARect(kFrequencyLeft + kFrequencyWidth / 3 + 3, kPanelTop + 3,
                            kFrequencyWidth - kFrequencyWidth / 3 - 6, kPanelHeight - 6),
                      true, &fFrequencyPanel),
      fWaveDisplay(ARect(2, kPanelTop + kPanelHeight + 2, kDialogWidth - 4, kDialogHeight - (kPanelTop + kPanelHeight) - 4),
                   &fBackground)
{
    // The panels, labels, controls and waveform are placed by the initializer list above and
    // styled here.
    SetReleasesSwallowedPayloads(true);
    SetTitle(" AUTOCHOP");
    fBackground.SetEraseColor(kDisplayColorMidnight);

    for (AScreenRect* panel : {&fBankPanel, &fSensitivityPanel, &fFrequencyPanel})
    {
        panel->SetEraseColor(kDisplayColorDeepBlue);
        panel->SetHas3dLook(true);
    }
    fBankLabel.SetErase(false);
    fBankLabel.SetColor(kDisplayColorNavy);
    fBankLabel.SetTextColor(kDisplayColorSilver);
    fBankLabel.SetTextSizeInPixels(12);
    fBankLabel.SetHas3dLook(true);
    fBankControl.SetErase(true);
    fBankControl.SetEraseColor(kDisplayColorBlack);
    fBankControl.SetTextSizeInPixels(12);
    fBankControl.SetDisplayIntegerOnly(true);
    fBankControl.SetIdentifier(kBankControlId);
    fBankControl.SetControlIdentifierString(kBankLabel);

    for (AScreenText* label : {&fSensitivityLabel, &fFrequencyLabel})
    {
        label->SetErase(false);
        label->SetColor(kDisplayColorNavy);
        label->SetTextColor(kDisplayColorSilver);
        label->SetTextSizeInPixels(12);
    }
    fFrequencyLabel.SetHas3dLook(true);

    fSensitivityGauge.SetErase(true);
    fSensitivityGauge.DoDrawThumb(true);
    fSensitivityGauge.SetIdentifier(kSensitivityGaugeId);
    fSensitivityGauge.SetControlIdentifierString(kSensitivityLabel);
    // Detection starts at sensitivity 0.3 and at the lowest frequency, 150.
    fSensitivityGauge.SetValue(0.3f);
    fFrequencyGauge.SetErase(true);
    fFrequencyGauge.DoDrawThumb(true);
    fFrequencyGauge.SetIdentifier(kFrequencyGaugeId);
    fFrequencyGauge.SetControlIdentifierString(kFrequencyLabel);
    fFrequencyGauge.SetValue(0.0f);

    fBankControl.AddListener(this);
    fSensitivityGauge.AddListener(this);
    fFrequencyGauge.AddListener(this);

    fWaveDisplay.SetErase(true);
    fWaveDisplay.SetEraseColor(kDisplayColorSteelBlue);
    fWaveDisplay.ShowTrimPoints(false);
    fWaveDisplay.ShowMarkers(true);
    fWaveDisplay.SetDisplayMode(AWaveDisplay::kPreviewDisplay);

    SetFButtonsLabelOnly(true);
    SetFButtonLabel("", kFButton1);
    SetFButtonLabel("", kFButton2);
    SetFButtonLabel("Cancel", kFButton3);
    SetFButtonLabel("OK", kFButton4);

    // Cursor order: bank, sensitivity, frequency, then the Cancel and OK soft keys.
    fOrder = {&fBankControl, &fSensitivityGauge, &fFrequencyGauge, FButton(kFButton3), FButton(kFButton4)};
    SelectPropertyId(kSensitivityGaugeId);

    // Completions reach ListenerMessage on the thread that sends them.
    ABroadcaster::AddListenerForMessage(kMsgBeatDetectionDone, this);
}

AAutochopDialog::~AAutochopDialog()
{
    // No completion may run on the task thread while the members go.
    ABroadcaster::RemoveListener(this);
    // Blocks until the task thread has ended, after the listener is gone, so no completion can
    // touch members that are being destroyed.
    StopDetection();
}

void AAutochopDialog::SetSample(const boost::shared_ptr<D2Urod::Sample>& sample)
{
    // A private copy: HandlePadPress moves its start and end frames for each chop, so the shared
    // sample's frames are left alone.
    fSample = sample ? boost::shared_ptr<D2Urod::Sample>(new D2Urod::Sample(*sample))
                     : boost::shared_ptr<D2Urod::Sample>();
    fWaveDisplay.SetSample(sample);
    if (sample)
        SetHeaderLocation(sample->GetFile().GetFilesystem());
    if (fData != nullptr)
        fData->SetSample(sample);
}

void AAutochopDialog::ClearSample()
{
    fWaveDisplay.ClearSample();
}

void AAutochopDialog::SetCallback(Callback callback, AModeController* controller, AutochopData* data)
{
    fCallback = callback;
    fController = controller;
    fData = data;
}

bool AAutochopDialog::Show()
{
    const bool shown = AModalDialog::Show();
    DetectBeats();
    return shown;
}

float AAutochopDialog::Sensitivity() const
{
    return fSensitivityGauge.FloatValue();
}

float AAutochopDialog::Frequency() const
{
    // Gauge 0.5 gives 150 + 850 × 0.5 = 575.
    return kLowestFrequency + kFrequencySpan * fFrequencyGauge.FloatValue();
}

void AAutochopDialog::SetSensitivity(float sensitivity)
{
    fSensitivityGauge.SetValue(sensitivity);
    DetectBeats();
}

void AAutochopDialog::StopDetection()
{
    // Cancel only asks the job to stop; the wait below makes sure its thread has ended.
    fTask.Cancel();
    WaitForDetection();
}

void AAutochopDialog::WaitForDetection()
{
    // The -1 passed here is the timeout; StopDetection relies on this call returning only after
    // the thread has exited.
    fTask.waitForThreadToExit(-1);
}

void AAutochopDialog::DetectBeats()
{
    if (fData == nullptr)
        return;
    // The cancelled job's completion has been handed over once its thread has ended; the
    // markers keep its partial result until the new job completes.
    StopDetection();
    // A completion delivered before the stop is applied now, so its beats show as markers until
    // the new job finishes.
    ApplyDetection();
    // The old chop selection no longer matches the beats about to be found.
    fWaveDisplay.SelectSamples(0, 0);
    fData->fBeats.clear();
    ABeatDetectionFunctor job(new AutochopData(*fData), Sensitivity(), Frequency());
    fTask.Restart(job);
}

void AAutochopDialog::ListenerMessage(const MessageInfo& info)
{
    if (info.fId != kMsgBeatDetectionDone)
        return;
    ATaskMessage message;
    // Completions from other tasks are ignored.
    if (!info.fEnvelope.GetMessage(message) || message.Task() != &fTask)
        return;
    const AutochopData* result = fTask.Operation()->Data();
    if (result == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(fFinishedLock);
        // Copied under the lock; a newer completion replaces one the firmware thread has not
        // applied yet.
        fFinished.reset(new AutochopData(*result));
    }
    // On to the firmware thread; nothing here waits for it.
    AFirmwareServices::Post(AFirmwareEvent(::Redraw, nullptr, 0, nullptr, kNoModifiers));
}

void AAutochopDialog::ApplyDetection()
{
    // The result is swapped out under the lock and copied after it is released, so fFinished is
    // left empty and each result is applied at most once.
    std::unique_ptr<AutochopData> finished;
    {
        std::lock_guard<std::mutex> lock(fFinishedLock);
        finished.swap(fFinished);
    }
    // Without fData the finished result is dropped.
    if (!finished || fData == nullptr)
        return;
    *fData = *finished;
    UpdateBeatPoints();
    AFirmwareServices::Redraw(false);
}

void AAutochopDialog::UpdateBeatPoints()
{
    if (fData != nullptr)
        fWaveDisplay.SetMarkers(fData->fBeats.begin(), fData->fBeats.end());
}

void AAutochopDialog::HandlePadPress(int pad)
{
    if (fData == nullptr || !fData->Sample() || !fSample || pad < 0)
        return;
    const size_t beats = fData->fBeats.size();
    // Chop number is pad + kChopsPerBank × bank. N beats make N + 1 chops, so chop N is the last
    // and anything above it is ignored.
    const size_t chop = static_cast<size_t>(pad) + static_cast<size_t>(kChopsPerBank * fBank);
    if (chop > beats)
        return;
    const boost::shared_ptr<D2Urod::Sample>& data = fData->Sample();
    const unsigned start = data->get_start_frame();
    // With beats {1000, 5000}: chop 0 spans 0 to 1000, chop 1 spans 1000 to 5000 and chop 2 spans
    // 5000 to the sample's end.
    const unsigned from = chop == 0 ? 0 : fData->fBeats[chop - 1];
    const unsigned to = chop == beats ? data->get_end_frame() - start : fData->fBeats[chop];
    fWaveDisplay.SelectSamples(from, to);
    // Beats are offsets from the sample's start frame, so the start is added back on the private
    // copy.
    fSample->set_start_end_frame(start + from, start + to);
    // A one-layer instrument built only to play the chop; fx level 2 is full and levels 0 and 1
    // are silent.
    boost::shared_ptr<D2Urod::Instrument> instrument(
        new D2Urod::Instrument("", "", new D2Urod::ADSR(0.0f, 0.0f, 1.0f, 1000.0f)));
    boost::shared_ptr<D2Urod::InstrumentLayer> layer(new D2Urod::InstrumentLayer(fSample));
    instrument->set_layer(layer, 0);
    instrument->set_fx_level(1.0f, 2);
    instrument->set_fx_level(0.0f, 1);
    instrument->set_fx_level(0.0f, 0);
    // Any chop still sounding stops before the new one plays.
    Core::ClearPlayingNotes();
    Core::TriggerInstrument(instrument, 0.9f, 0, 0.0f, -1, 0, nullptr);
}

bool AAutochopDialog::HandleEventImpl(const AFirmwareEvent& event)
{
    // A finished detection reaches the data before any event that reads it.
    ApplyDetection();
    switch (event.Type())
    {
        case ::Stop:
            Core::ClearPlayingNotes();
            return true;
        case ::FunctionButton:
            HandleSoftKey(event.IntValue());
            return true;
        // Pressing the data button acts like the selected item's soft key; HandleSoftKey reacts
        // only to ids 2 and 3.
        case ::DataButton:
            if (fSelectedProperty >= 0)
                HandleSoftKey(static_cast<int>(fSelectedProperty));
            return true;
        case ::BankUp:
            HandleBankEvent(1);
            return true;
        case ::BankDown:
            HandleBankEvent(-1);
            return true;
        case ::Cursor:
        {
            // The event's payload is deleted here. The step is floor(kNumProps × position); a
            // missing position gives 0, which MoveCursor ignores.
            const float* position = static_cast<const float*>(event.Data());
            const int step = position != nullptr
                                 ? static_cast<int>(std::trunc(std::floor(kNumProps * static_cast<double>(*position))))
                                 : 0;
            delete position;
            MoveCursor(step);
            return true;
        }
        case ::CursorStep:
            MoveCursor(event.IntValue());
            return true;
        case ::Data:
        case ::DataStep:
        {
            const DataInfo* info = static_cast<const DataInfo*>(event.Data());
            // A Data event or a dial rotation treats delta as a fraction of the range; otherwise
            // it is a count of steps.
            const bool proportional = event.Type() == ::Data || event.HasModifier(kDataDialRotation);
            SetSelectedProperty(info, proportional);
            delete info;
            return true;
        }
        case ::PadPress:
        {
            const PadInfo* info = static_cast<const PadInfo*>(event.Data());
            // The pad is copied before the payload is freed; a missing payload gives -1, which
            // HandlePadPress rejects.
            const int pad = info != nullptr ? info->pad : -1;
            delete info;
            HandlePadPress(pad);
            return true;
        }
        case ::Exit:
            // Leaving the dialog counts as Cancel.
            End(kCancelButton);
            return true;
        case ::KeyPress:
            return AFirmwareServices::KeyPress(event);
        case ::MouseDown:
            // A click selects the widget with the given identifier.
            SelectPropertyId(event.IntValue());
            return true;
        default:
            return false;
    }
}

void AAutochopDialog::HandleSoftKey(int button)
{
    if (button == kCancelButton || button == kOkButton)
        End(button);
}

AScreenWidget* AAutochopDialog::SelectedWidget() const
{
    for (AScreenWidget* widget : fOrder)
        if (widget != nullptr && widget->Identifier() == fSelectedProperty)
            return widget;
    return nullptr;
}

void AAutochopDialog::SelectPropertyId(long id)
{
    fSelectedProperty = id;
    // The cursor goes on from the selected widget, also after a click.
    fSelectionOrder.InitializeSelectionOrder(fOrder.data(), fOrder.data() + fOrder.size(), SelectedWidget());
    fBankControl.Select(id == kBankControlId);
    fSensitivityGauge.Select(id == kSensitivityGaugeId);
    fFrequencyGauge.Select(id == kFrequencyGaugeId);
    // FButtonIndex never receives an id below -1.
    SelectFButton(FButtonIndex(id < -1 ? -1 : id));
}

void AAutochopDialog::MoveCursor(int step)
{
    if (step == 0)
        return;
    // The step is taken from the order set up in SelectPropertyId, starting at the selected
    // widget.
    AScreenWidget* selected = fSelectionOrder.NextSelection(step);
    if (selected != nullptr)
        SelectPropertyId(selected->Identifier());
}

void AAutochopDialog::SetSelectedProperty(const DataInfo* info, bool proportional)
{
    // Only selected controls change; with nothing selected or no payload this does nothing.
    AScreenControl* control = dynamic_cast<AScreenControl*>(SelectedWidget());
    if (control == nullptr || info == nullptr)
        return;
    const float lo = static_cast<float>(control->Range().fLower);
    const float hi = static_cast<float>(control->Range().fUpper);
    const float value = control->FloatValue();
    const float step = fSelectedProperty == kBankControlId ? 1.0f : kGaugeStep;
    // A gauge at 0.3 moved by 2 steps becomes 0.3 + 2 × 0.05 = 0.4. A proportional delta of 0.1 on
    // the bank control adds a tenth of its range. The result is then held within the control's
    // range.
    float changed = proportional ? value + (hi - lo) * info->delta : value + info->delta * step;
    changed = std::min(hi, std::max(lo, changed));
    // A button gets no value, yet if it is the selected item the code below still restarts
    // detection.
    if (dynamic_cast<AScreenButton*>(control) == nullptr)
        control->SetValue(changed);
    if (fSelectedProperty == kBankControlId)
        HandleBankEvent(fBankControl.Value() - fBank);
    else
        DetectBeats();
}

void AAutochopDialog::ScreenControlChanged(float newValue, float, std::string controlIdentifier)
{
    // The sender is recognised by the identifier string each control was given in the constructor.
    if (controlIdentifier == kSensitivityLabel)
    {
        fSensitivityGauge.SetValue(newValue);
        DetectBeats();
    }
    else if (controlIdentifier == kFrequencyLabel)
    {
        fFrequencyGauge.SetValue(newValue);
        DetectBeats();
    }
    else if (controlIdentifier == kBankLabel)
    {
        fBankControl.SetValue(newValue);
        HandleBankEvent(fBankControl.Value() - fBank);
    }
}

void AAutochopDialog::HandleBankEvent(int step)
{
    if (fData == nullptr)
        return;
    // Twelve chops a bank; never past the last bank that has chops, nor the last one the
    // bank control can show.
    const int last = std::min(static_cast<int>(fData->fBeats.size()) / kChopsPerBank,
                              static_cast<int>(KitBanks::kBanksPerKit));
    fBank = std::max(0, std::min(last, fBank + step));
    fBankControl.SetValue(static_cast<float>(fBank));
}

void AAutochopDialog::End(int button)
{
    try
    {
        // An audio error must not stop the dialog from ending.
        Core::ClearPlayingNotes();
    }
    catch (const std::exception&)
    {
    }
    // A job still running is dropped; a finished one the firmware thread has not seen yet
    // counts.
    ABroadcaster::RemoveListenerForMessage(kMsgBeatDetectionDone, this);
    StopDetection();
    ApplyDetection();
    // OK with no beats is turned into Cancel after a notice, so the callback never gets success
    // with an empty chop list.
    if (button != kCancelButton && fData != nullptr && fData->fBeats.empty())
    {
        AConfirmationScreen::Confirm("No chops were detected in this sample.", "", "OK", nullptr, nullptr, nullptr);
        button = kCancelButton;
    }
    // The dialog leaves the screen before the callback runs; delete this comes last because no
    // member may be touched afterwards.
    Remove();
    if (fCallback != nullptr)
        fCallback(button == kOkButton, fController, fData);
    delete this;
}

void AAutochopDialog::Display(ADisplay& display)
{
    // Drawing is clipped to the background and runs back to front: background, header, each panel
    // with its label and control, then the waveform.
    PreDraw(display);
    display.SaveClipRegion();
    display.ReduceClipRegion(fBackground.Bounds());
    fBackground.Draw(display);
    Header().Draw(display);
    fBankPanel.Draw(display);
    fBankLabel.Draw(display);
    fBankControl.Draw(display);
    fSensitivityPanel.Draw(display);
    fSensitivityLabel.Draw(display);
    fSensitivityGauge.Draw(display);
    fFrequencyPanel.Draw(display);
    fFrequencyLabel.Draw(display);
    fFrequencyGauge.Draw(display);
    fWaveDisplay.Draw(display);
    display.RestoreSavedClipRegion();
    PostDraw(display);
}
