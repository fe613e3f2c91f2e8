// Sample mode's destructive edits, trim, undo and the refresh after every change.
#include "firmware/modes/sample/ASampleModeController.h"

#include "engine/core/facade/Core.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "base/errors/AFileException.h"
#include "base/util/Utility.h"
#include "firmware/modes/sample/dialogs/AAmplifyScreen.h"
#include "firmware/modes/sample/dialogs/APitchShiftScreen.h"
#include "firmware/modes/sample/dialogs/ATimeStretchScreen.h"

namespace
{
    // Same take limit as the display code, held as a double so the division in HandleTimeStretch
    // is floating point.
    constexpr double kMaxRecordingFrames = 134217728.0;
    const char* const kReadOnly = "This sample is read-only. Make a copy to perform edits.";
    const char* const kReadOnlyShort = "Sample is read-only, make a copy to perform edits";

    // Dialog callbacks carry the controller as void*; this cast relies on `this` having been
    // registered with the dialog.
    ASampleModeController* Controller(void* data)
    {
        return static_cast<ASampleModeController*>(data);
    }
}

// The NewSample placeholder counts as editable whatever its file's writability. A Writable() that
// throws counts as not editable.
bool ASampleModeController::SampleMayBeEdited() const
{
    ASample* sample = Sample();
    if (sample == nullptr)
        return false;
    if (sample->Name() == "NewSample")
        return true;
    try
    {
        return sample->Writable();
    }
    catch (const std::exception&)
    {
        return false;
    }
}

// Applies the edit to the current sample, then rereads it and rebuilds the instrument layer. Only
// AFileException is caught; on failure nothing is refreshed. Callers must make sure Sample() is
// not null.
template <class Edit>
void ASampleModeController::RunEdit(Edit edit, const char* failure)
{
    try
    {
        edit(*Sample());
        RefreshCurrentSample(true);
    }
    catch (const AFileException& error)
    {
        ShowMessage(std::string(failure) + "\n\n" + error.what());
    }
}

// Reverse and normalize check only that a sample exists, not SampleMayBeEdited.
void ASampleModeController::HandleReverse()
{
    if (Sample() != nullptr)
        RunEdit([](ASample& sample) { sample.Reverse(); }, "The reverse operation failed.");
}

void ASampleModeController::HandleNormalize()
{
    if (Sample() != nullptr)
        RunEdit([](ASample& sample) { sample.Normalize(); }, "The normalize operation failed.");
}

void ASampleModeController::HandleAmplify()
{
    if (!SampleMayBeEdited())
        return;
    AAmplifyScreen* dialog = new AAmplifyScreen();
    dialog->SetAmplificationIdentifier(-3);
    AAmplifyScreen::GetAmplification(dialog, "Enter gain value", AmplifyCallback, this, Sample());
}

void ASampleModeController::HandleTimeStretch()
{
    if (!SampleMayBeEdited())
        return;
    ATimeStretchScreen* dialog = new ATimeStretchScreen();
    dialog->SetTimeStretchIdentifier(-4);
    // The maximum factor keeps the stretched take within the limit. For example, 1,000,000 frames
    // allow about 134.2; with zero frames the dialog keeps its own maximum.
    const int frames = Sample()->TotalFrames();
    if (frames > 0)
        dialog->SetMaximum(static_cast<float>(kMaxRecordingFrames / frames));
    ATimeStretchScreen::GetTimeStretch(dialog, "Enter TimeStretch Factor", TimeStretchCallback, this, Sample());
}

void ASampleModeController::HandlePitchShift()
{
    if (!SampleMayBeEdited())
        return;
    APitchShiftScreen* dialog = new APitchShiftScreen();
    dialog->SetPitchShiftIdentifier(-5);
    APitchShiftScreen::GetPitchShift(dialog, "Enter Pitch Shift (Semitones)", PitchShiftCallback, this, Sample());
}

// While the dialog value moves, the gain is previewed on the instrument rather than the file, with
// the value truncated to whole decibels. Cancel and confirm both reset the preview to unity.
// Confirm then writes the gain into the sample, rechecking editability at that moment.
void ASampleModeController::AmplifyCallback(int result, float value, void* data, void*)
{
    ASampleModeController* self = Controller(data);
    if (self == nullptr)
        return;
    const float gain = Utility::DecibelsToLinearGain(static_cast<int>(value));
    switch (result)
    {
        case ASampleValueDialog::kChanged:
            self->fInstrument->set_gain(gain);
            break;
        case ASampleValueDialog::kCancelled:
            self->fInstrument->set_gain(1.0f);
            break;
        case ASampleValueDialog::kConfirmed:
            self->fInstrument->set_gain(1.0f);
            if (self->SampleMayBeEdited())
                self->RunEdit([gain](ASample& sample) { sample.Amplify(gain); }, "The amplify operation failed.");
            else
                self->ShowMessage(kReadOnly);
            break;
        default:
            break;
    }
}

// Acts only on confirmation; a time factor with pitch ratio 1 changes length but not pitch.
void ASampleModeController::TimeStretchCallback(int result, float value, void* data, void*)
{
    ASampleModeController* self = Controller(data);
    if (self == nullptr || result != ASampleValueDialog::kConfirmed)
        return;
    if (self->SampleMayBeEdited())
        self->RunEdit([value](ASample& sample) { sample.TimeStretch(value, 1.0f); },
                      "The time stretch operation failed.");
    else
        self->ShowMessage(kReadOnlyShort);
}

void ASampleModeController::PitchShiftCallback(int result, float value, void* data, void*)
{
    ASampleModeController* self = Controller(data);
    if (self == nullptr || result != ASampleValueDialog::kConfirmed)
        return;
    // The semitone value becomes a pitch ratio, applied with time factor 1 so the pitch moves but
    // the length stays.
    const float ratio = Utility::SemitonesToLinearPitchRatio(value);
    if (self->SampleMayBeEdited())
        self->RunEdit([ratio](ASample& sample) { sample.TimeStretch(1.0f, ratio); },
                      "The pitch shift operation failed.");
    else
        self->ShowMessage(kReadOnlyShort);
}

// Enters editing on the trim screen with the name item selected. Index -1 is remapped only on the
// audition screen, so here it is kept.
void ASampleModeController::HandleEnterTrim()
{
    fEditing = true;
    SetScreenByIndex(kTrimScreen);
    SelectPagePropertyAtIndex(-1);
    ShowPage(0);
    DisplaySampleInfo();
}

// The trim is applied only when confirmed. A failed trim still refreshes and leaves the screen.
// The file is reread only when applied; a cancel rebuilds the layer from the audio in memory.
void ASampleModeController::FinishTrim(bool apply)
{
    if (apply && Sample() != nullptr)
    {
        try
        {
            Sample()->Trim();
        }
        catch (const AFileException& error)
        {
            ShowMessage(std::string("The trim operation failed.") + "\n\n" + error.what());
        }
    }
    RefreshCurrentSample(apply);
    HandleExit();
}

bool ASampleModeController::HandleUndo()
{
    // Always reports the event handled, even with no sample.
    if (Sample() == nullptr)
        return true;
    try
    {
        Sample()->Undo();
        RefreshCurrentSample(true);
    }
    catch (const AFileException& error)
    {
        ShowMessage(std::string("The undo operation failed.") + "\n\n" + error.what());
    }
    return true;
}

// Optionally rereads the file, ignoring failures, then wraps the sample's audio in a new layer.
// Notes still sounding are cleared before layer 0 is replaced, and the screens are redrawn
// afterwards.
void ASampleModeController::RefreshCurrentSample(bool reload)
{
    ASample* sample = Sample();
    if (sample == nullptr)
        return;
    if (reload)
    {
        try
        {
            sample->Reload();
        }
        catch (const AFileException&)
        {
            // The layer is built from the audio already in memory.
        }
    }
    boost::shared_ptr<D2Urod::InstrumentLayer> layer(new D2Urod::InstrumentLayer(sample->Sample()));
    Core::ClearPlayingNotes();
    fInstrument->set_layer(layer, 0);
    UpdateScreenSample();
    DisplaySampleInfo();
}
