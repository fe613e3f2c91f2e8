/*
 * Shows a sample's detected beats as markers on a waveform and lets the pads audition the
 * stretches between them, ending with the caller's callback. Autochop allocates the dialog, gives
 * it the sample and the callback data, and shows it; Show then runs DetectBeats, which fills the
 * data's beat list with frame offsets from the sample's trimmed start. HandlePadPress maps a pad
 * and bank to one chop, trims a private copy of the sample to it and plays it. End reports the
 * result once and deletes the dialog, so nothing may touch it afterwards.
 */
#include "firmware/modes/sample/AAutochopDialog.h"

#include "engine/core/facade/Core.h"
#include "engine/sampler/ADSR.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/modes/sample/ABeatDetector.h"

#include <exception>

namespace
{
    // The FunctionButton values that end the dialog; End also takes them as its result code.
    constexpr int kCancelButton = 2;
    constexpr int kOkButton = 3;
}

bool AAutochopDialog::Autochop(Callback callback, AModeController* controller, AutochopData* data)
{
    if (data == nullptr)
        return false;
    AAutochopDialog* dialog = new AAutochopDialog();
    dialog->SetSample(data->Sample());
    // Called after SetSample, so fData is still null while SetSample runs and the data's sample is
    // left as it is.
    dialog->SetCallback(callback, controller, data);
    dialog->Show();
    return true;
}

AAutochopDialog::AAutochopDialog()
    : AScreenHeaderMixin(Size().fWidth, this),
      fBackground(ARect(0, 0, Size().fWidth, Size().fHeight - 34), this, kDisplayColorMidnight),
      fInfo(ARect(0, kHeaderHeight, Size().fWidth, 29), "", kJustifyCentredLeft, &fBackground),
      fWaveDisplay(ARect(2, 60, Size().fWidth - 4, 144), &fBackground)
{
    SetReleasesSwallowedPayloads(true);
    SetTitle(" AUTOCHOP");
    fBackground.SetEraseColor(kDisplayColorMidnight);
    fInfo.SetErase(true);
    fInfo.SetEraseColor(kDisplayColorDeepBlue);
    fInfo.SetTextColor(kDisplayColorSilver);
    fInfo.SetTextSizeInPixels(14);
    fInfo.SetHas3dLook(true);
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
}

AAutochopDialog::~AAutochopDialog() = default;

void AAutochopDialog::SetSample(const boost::shared_ptr<D2Urod::Sample>& sample)
{
    // Pads retrim this copy, so auditioning never moves the trim points of the data's sample or of
    // the waveform's.
    fSample = sample ? boost::shared_ptr<D2Urod::Sample>(new D2Urod::Sample(*sample))
                     : boost::shared_ptr<D2Urod::Sample>();
    fWaveDisplay.SetSample(sample);
    if (sample)
        SetHeaderLocation(sample->GetFile().GetFilesystem());
    if (fData != nullptr)
        fData->SetSample(sample);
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

void AAutochopDialog::DetectBeats()
{
    if (fData == nullptr)
        return;
    // Clears any chop selection before the markers are rebuilt.
    fWaveDisplay.SelectSamples(0, 0);
    fData->fBeats.clear();
    const boost::shared_ptr<D2Urod::Sample>& sample = fData->Sample();
    if (sample)
    {
        ABeatDetector detector(static_cast<float>(sample->get_sample_rate()));
        unsigned long frames = 0;
        const float* left = nullptr;
        const float* right = nullptr;
        ABeatDetector::GetSampleInfo(sample, frames, &left, &right);
        // Every frame of the trimmed range goes through the detector in order; a frame where a
        // beat starts is stored relative to the start frame.
        for (unsigned long frame = 0; frame < frames; ++frame)
        {
            if (detector(ABeatDetector::FrameInput(left, right, frame)))
                fData->fBeats.push_back(static_cast<uint32_t>(frame));
        }
    }
    fWaveDisplay.SetMarkers(fData->fBeats.begin(), fData->fBeats.end());
    const size_t chops = fData->fBeats.size();
    // For example, 5 beats show " 5 chops" and one shows " 1 chop".
    fInfo.SetText(chops == 0 ? " No chops found" : " " + std::to_string(chops) + (chops == 1 ? " chop" : " chops"));
    // Forces a redraw so the markers and count appear at once.
    AFirmware::getInstance()->ForceRedraw(false);
}

void AAutochopDialog::HandlePadPress(int pad)
{
    if (fData == nullptr || !fData->Sample() || !fSample || pad < 0)
        return;
    const size_t beats = fData->fBeats.size();
    // Chop n lies between beat n-1 and beat n, so n beats make n+1 chops; pad 3 in bank 1 is chop
    // 15. A chop above the beat count has no audio and is ignored.
    const size_t chop = static_cast<size_t>(pad) + static_cast<size_t>(kChopsPerBank * fBank);
    if (chop > beats)
        return;
    const boost::shared_ptr<D2Urod::Sample>& data = fData->Sample();
    const unsigned start = data->get_start_frame();
    // With beats {100, 500}: chop 0 is 0..100, chop 1 is 100..500, and chop 2 runs from 500 to the
    // end of the trimmed range.
    const unsigned from = chop == 0 ? 0 : fData->fBeats[chop - 1];
    const unsigned to = chop == beats ? data->get_end_frame() - start : fData->fBeats[chop];
    fWaveDisplay.SelectSamples(from, to);
    // The offsets are relative, so the start frame is added back for the copy's absolute trim.
    fSample->set_start_end_frame(start + from, start + to);
    boost::shared_ptr<D2Urod::Instrument> instrument(
        new D2Urod::Instrument("", "", new D2Urod::ADSR(0.0f, 0.0f, 1.0f, 1000.0f)));
    boost::shared_ptr<D2Urod::InstrumentLayer> layer(new D2Urod::InstrumentLayer(fSample));
    instrument->set_layer(layer, 0);
    instrument->set_fx_level(1.0f, 2);
    instrument->set_fx_level(0.0f, 1);
    instrument->set_fx_level(0.0f, 0);
    // Notes still playing are cleared first, so only one chop sounds at a time.
    Core::ClearPlayingNotes();
    Core::TriggerInstrument(instrument, 0.9f, 0, 0.0f, -1, 0, nullptr);
}

bool AAutochopDialog::HandleEventImpl(const AFirmwareEvent& event)
{
    switch (event.Type())
    {
        case Stop:
            Core::ClearPlayingNotes();
            return true;
        case FunctionButton:
        {
            // Soft keys other than Cancel and OK are swallowed without effect.
            const int button = event.IntValue();
            if (button == kCancelButton || button == kOkButton)
                End(button);
            return true;
        }
        case DataButton:
            return true;
        case BankUp:
            HandleBankEvent(1);
            return true;
        case BankDown:
            HandleBankEvent(-1);
            return true;
        case Exit:
            End(kCancelButton);
            return true;
        case PadPress:
        {
            // The pad payload belongs to the handler and is freed here; a missing payload becomes
            // pad -1, which HandlePadPress ignores.
            const PadInfo* info = static_cast<const PadInfo*>(event.Data());
            const int pad = info != nullptr ? info->pad : -1;
            delete info;
            HandlePadPress(pad);
            return true;
        }
        case KeyPress:
            // Key presses go on to the firmware's own handling while the dialog is up.
            return AFirmware::getInstance()->HandleKeyPress(event);
        default:
            return false;
    }
}

void AAutochopDialog::HandleBankEvent(int step)
{
    if (fData == nullptr)
        return;
    // Twelve chops a bank; never past the last bank a kit has, which the bank shows.
    int last = static_cast<int>(fData->fBeats.size()) / kChopsPerBank;
    if (last > kLastBank)
        last = kLastBank;
    fBank += step;
    if (fBank > last)
        fBank = last;
    if (fBank < 0)
        fBank = 0;
}

void AAutochopDialog::End(int button)
{
    // A failure to silence is ignored so that the dialog still ends and is deleted.
    try
    {
        Core::ClearPlayingNotes();
    }
    catch (const std::exception&)
    {
    }
    // Accepting with no beats shows a notice and turns into a cancel, so the callback never gets
    // ok with an empty beat list.
    if (button != kCancelButton && fData != nullptr && fData->fBeats.empty())
    {
        AConfirmationScreen::Confirm("No chops were detected in this sample.", "", "OK", nullptr, nullptr, nullptr);
        button = kCancelButton;
    }
    // The dialog is removed before the callback, so the callback may open another screen; delete
    // this must stay last.
    Remove();
    if (fCallback != nullptr)
        fCallback(button == kOkButton, fController, fData);
    delete this;
}

void AAutochopDialog::Display(ADisplay& display)
{
    PreDraw(display);
    // Drawing is clipped to the background, and the saved clip is restored before PostDraw.
    display.SaveClipRegion();
    display.ReduceClipRegion(fBackground.Bounds());
    fBackground.Draw(display);
    Header().Draw(display);
    fInfo.Draw(display);
    fWaveDisplay.Draw(display);
    display.RestoreSavedClipRegion();
    PostDraw(display);
}
