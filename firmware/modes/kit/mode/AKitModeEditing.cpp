// Kit mode's pad editing: entering and leaving editing, the current layer, samples onto pads,
// copying, pasting and clearing pads and layers, the key-span and autochop flows, and the
// sample and pattern child modes started for the current pad and kit. Everything here runs on
// the firmware thread; changes to the kit's instrument list are made under the kit lock, so
// the realtime note path never reads a list while it changes.

#include "firmware/modes/kit/mode/AKitModeController.h"

#include "firmware/leds/ALedManager.h"
#include "engine/core/facade/Core.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/model/InstrumentList.h"
#include "engine/samples/Sample.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AEnvelope.h"
#include "base/util/Utility.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/kit/mode/AKitScreen.h"
#include "firmware/modes/kit/properties/KitPropertyHandlers.h"
#include "firmware/modes/model/pattern/APattern.h"
#include "firmware/modes/model/pattern/APatternEditor.h"
#include "firmware/modes/model/sample/AAutochopDialog.h"
#include "base/files/ASampleFile.h"
#include "firmware/modes/model/sample/ASampleEditor.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "firmware/leds/UtilityLeds.h"
#include "firmware/modes/model/kit/CoreKit.h"

#include <exception>
#include <memory>

namespace
{
    // Layers run from 0 through 15; EditPadLayer refuses any index outside that range.
    constexpr int kLayerCount = 16;
    // This is the upper bound for both key-span note handlers, so a span never reaches
    // kMaxInstrumentIndex itself.
    constexpr int kHighestKeyspanNote = static_cast<int>(AKitModeController::kMaxInstrumentIndex) - 1;

    // Sends kMsgModeStateChanged with an empty envelope; the edit and exit handlers send it after
    // every change of mode state.
    void BroadcastModeStateChanged()
    {
        ABroadcaster::BroadcastMessage(kMsgModeStateChanged, AEnvelope());
    }
}

// ---- Editing ----

void AKitModeController::HandleEdit()
{
    // Without a kit there is only the notice, but the broadcast below still goes out.
    if (Kit() == nullptr)
    {
        ShowNotice("No kit has been selected. Try selecting anotherkit or inserting a card with more kits.");
    }
    else if (fCurrentScreen != kKeyspanScreen && !Editing())
    {
        fEditing = true;
        SetScreenByIndex(kEditScreen);
        SelectPagePropertyAtIndex(-5);
        ShowPage(0);
        CurrentKitChanged();
    }
    BroadcastModeStateChanged();
}

void AKitModeController::HandleExit()
{
    // On the key-span screen, exit ends the span without saving and goes back through
    // DoKeyspanDone, which re-enters editing.
    if (fCurrentScreen == kKeyspanScreen && CurrentScreen() != nullptr)
    {
        DoKeyspanDone();
    }
    else if (IsChildController())
    {
        // The broadcast goes out before Deactivate, and the early return means nothing touches
        // this object afterwards.
        BroadcastModeStateChanged();
        Deactivate(false); // the controller may be gone after this
        return;
    }
    else
    {
        fEditing = false;
        SetScreenByIndex(kAuditionScreen);
        SelectPagePropertyAtIndex(-5);
        ShowPage(0);
        CurrentKitChanged();
        // The current pad stops blinking once editing ends.
        Utility::BlinkPad(fCurrentPad, false);
    }
    BroadcastModeStateChanged();
}

// ---- The current layer ----

boost::shared_ptr<D2Urod::Instrument> AKitModeController::InstrumentForCurrentNote(bool create)
{
    ADrumkit* kit = Kit();
    // With no kit this returns an empty pointer, whatever create says.
    if (kit == nullptr)
        return boost::shared_ptr<D2Urod::Instrument>();
    // A plain lookup leaves the list unchanged, so it runs without the kit lock.
    if (!create)
        return kit->InstrumentForNote(static_cast<int>(fCurrentNote), false);
    // Making one changes the list the realtime path reads.
    const juce::ScopedLock lock(fKitLock);
    return kit->InstrumentForNote(static_cast<int>(fCurrentNote), true);
}

bool AKitModeController::EditPadLayer(int layer)
{
    // A missing kit or an out-of-range layer reports false, just as a layer that does not exist
    // does.
    if (Kit() == nullptr || layer < 0 || layer >= kLayerCount)
        return false;
    if (layer != fCurrentLayer)
    {
        // This runs while fCurrentLayer still holds the previous layer, before the new one
        // replaces it.
        Utility::LightTrackButton(LayerButtonId(), false, -1);
        fCurrentLayer = layer;
    }
    // Layers 8 to 15 count as upper: for example, layer 9 sets fUpperLayers and lights track
    // button 9, while layer 3 turns that button off.
    fUpperLayers = layer > 7;
    Utility::LightTrackButton(9, fUpperLayers, -1);
    Utility::LightTrackButton(LayerButtonId(), true, -1);

    // While editing, choosing a layer creates the pad's instrument under the kit lock. This is why
    // HandleInsertCopyPad treats an instrument without layers as an empty pad.
    const boost::shared_ptr<D2Urod::Instrument> instrument = InstrumentForCurrentNote(Editing());
    // The return value says whether the layer is actually present in the pad's instrument.
    bool exists = false;
    if (instrument && instrument->ValidLayer(layer))
    {
        const boost::shared_ptr<D2Urod::InstrumentLayer> current = instrument->get_layer(layer);
        exists = static_cast<bool>(current);
        if (current)
        {
            fLayerEndVelocity = current->get_end_velocity();
            // The sample browser follows the layer: it selects the layer's file when the layer has
            // a sample, and is reset otherwise.
            if (fSamplePaths)
            {
                if (current->get_sample())
                    fSamplePaths->Select(current->file());
                else
                    fSamplePaths->ResetCurrentFile(true);
            }
        }
    }
    else if (fSamplePaths)
    {
        fSamplePaths->ResetCurrentFile(true);
    }
    DisplayCurrentPadInformation();
    return exists;
}

// ---- Samples onto pads ----

bool AKitModeController::SetPadSample(int pad, const AHardwareFile& file)
{
    ADrumkit* kit = Kit();
    // Only pads 0 through 12 are accepted.
    if (kit == nullptr || pad < 0 || pad > 12)
        return false;
    // A file of no store (dropped from elsewhere) or not a sample is refused before anything
    // of the kit changes.
    if (file == AHardwareFile::kInvalidFile || file.GetFilesystem() == AFilesystem::kInvalidFilesystem ||
        !ASampleFile::CanLoad(file) || !file.Exists())
    {
        ShowNotice("The file could not be used as a sample.");
        return false;
    }
    const int note = PadIndexToMidiNote(static_cast<uint32_t>(pad));
    // The first lookup runs without the lock. The instrument is created under the lock only if it
    // is missing, and madeInstrument records this so that a failure can undo it.
    boost::shared_ptr<D2Urod::Instrument> instrument = kit->InstrumentForNote(note, false);
    const bool madeInstrument = !instrument;
    bool madeLayer = false;
    {
        const juce::ScopedLock lock(fKitLock);
        if (madeInstrument)
            instrument = kit->InstrumentForNote(note, true);
    }
    if (!instrument)
        return false;
    // A missing layer is added at the current layer index, and madeLayer marks it for removal
    // should the sample fail.
    if (!instrument->ValidLayer(fCurrentLayer))
    {
        Core::AddLayerToInstrument(instrument, static_cast<unsigned long>(fCurrentLayer));
        madeLayer = true;
    }
    // ValidLayer is checked again, because adding a layer may still leave no layer at that index;
    // an empty pointer then makes ok false.
    const boost::shared_ptr<D2Urod::InstrumentLayer> layer =
        instrument->ValidLayer(fCurrentLayer) ? instrument->get_layer(fCurrentLayer)
                                              : boost::shared_ptr<D2Urod::InstrumentLayer>();
    bool ok = layer && Core::SetLayerSample(layer, file);
    if (!ok)
    {
        // Nothing made for the sample stays behind.
        if (madeLayer && layer)
            Core::RemoveLayerFromInstrument(instrument, layer);
        // Removing the new instrument changes the kit's list, so it is done under the kit lock
        // like its creation.
        if (madeInstrument)
        {
            const juce::ScopedLock lock(fKitLock);
            if (D2Urod::InstrumentList* list = kit->getInstrumentList())
                list->del_instrument_for_note(note);
        }
        ShowNotice("The file could not be used as a sample.");
        DisplayCurrentPadInformation();
        return false;
    }
    fDirty = true;
    // The file is remembered in fLastSampleFile and selected in the browser only after a
    // successful load.
    fLastSampleFile = file;
    if (fSamplePaths)
        fSamplePaths->Select(file);
    DisplayCurrentPadInformation();
    return true;
}

// ---- Copy, paste and clear ----

bool AKitModeController::HandleInsertCopyPad()
{
    // This returns false only when there is no kit; every other outcome counts as handled.
    if (Kit() == nullptr)
        return false;
    // Selecting a pad while editing gives it an empty instrument: a pad without layers counts
    // as empty, both for pasting and for copying.
    boost::shared_ptr<D2Urod::Instrument> instrument = InstrumentForCurrentNote(false);
    if (instrument && !instrument->HasLayers())
        instrument.reset();
    // One button both copies and pastes. While a copy is held, a press pastes it: straight away
    // onto an empty pad, or after confirmation when the pad has layers.
    if (fPadCopied)
    {
        if (!instrument)
            PasteCopiedPad();
        else
            AConfirmationScreen::Confirm("Overwrite current pad?", "No", "Yes", DoPastePadConfirmed, this, nullptr);
    }
    else if (!instrument)
    {
        ShowNotice("There is nothing to copy on this pad.");
    }
    else
    {
        // The copy comes from the Instrument copy constructor and is held in fCopiedInstrument
        // until it is pasted.
        fCopiedInstrument.reset(new D2Urod::Instrument(*instrument));
        fPadCopied = true;
    }
    return true;
}

void AKitModeController::DoPastePadConfirmed(bool ok, void* controller, void*)
{
    // The callback acts only when LiveController yields a controller for the pointer the question
    // was given.
    if (AKitModeController* self = LiveController(controller))
    {
        if (ok)
            self->PasteCopiedPad();
    }
}

void AKitModeController::PasteCopiedPad()
{
    ADrumkit* kit = Kit();
    // Without a held copy or a kit, nothing is pasted.
    if (!fPadCopied || kit == nullptr || !fCopiedInstrument)
        return;
    {
        const juce::ScopedLock lock(fKitLock);
        // The held instrument itself goes into the kit at the current note. It is then dropped
        // from fCopiedInstrument, so each copy pastes once, and the next press copies again.
        kit->SetInstrumentForNote(fCopiedInstrument, static_cast<int>(fCurrentNote));
    }
    fCopiedInstrument.reset();
    fPadCopied = false;
    fDirty = true;
    // Re-selecting the current layer refreshes the layer buttons, the end velocity and the sample
    // browser from the pasted instrument.
    EditPadLayer(fCurrentLayer);
    DisplayCurrentPadInformation();
}

void AKitModeController::DoDeleteCurrentPadConfirmed(bool ok, void* controller, void*)
{
    if (AKitModeController* self = LiveController(controller))
    {
        if (ok)
            self->DeleteCurrentPadData();
    }
}

void AKitModeController::DeleteCurrentPadData()
{
    ADrumkit* kit = Kit();
    if (kit == nullptr)
        return;
    {
        const juce::ScopedLock lock(fKitLock);
        // Deleting the note's instrument changes the list the realtime path reads, hence the kit
        // lock.
        Core::DeleteKitInstrumentForNote(Core::KitInstruments(kit), static_cast<int>(fCurrentNote));
    }
    fDirty = true;
    DisplayCurrentPadInformation();
}

void AKitModeController::DoDeleteLayerConfirmed(bool ok, void* controller, void* instrument)
{
    AKitModeController* self = LiveController(controller);
    if (self == nullptr || !ok || instrument == nullptr)
        return;
    // The question named an instrument the kit owns: it is cleared only while the kit still
    // holds it at the current note.
    const boost::shared_ptr<D2Urod::Instrument> current = self->InstrumentForCurrentNote(false);
    if (current && current.get() == instrument)
        self->DeleteCurrentLayer(current);
}

void AKitModeController::DeleteCurrentLayer(const boost::shared_ptr<D2Urod::Instrument>& instrument)
{
    if (!instrument)
        return;
    boost::shared_ptr<D2Urod::InstrumentLayer> layer;
    // A layer is removed only if CurrentLayer reports one for the current pad and layer.
    if (CurrentLayer(layer))
        Core::RemoveLayerFromInstrument(instrument, layer);
    if (fSamplePaths)
        fSamplePaths->ResetCurrentFile(true);
    fDirty = true;
    DisplayCurrentPadInformation();
}

// ---- Key span and autochop ----

bool AKitModeController::HandleStartKeyspanOrAutochop(MajorScreenIndex screen, AutochopData* data)
{
    // Ownership is taken at once, so the data is freed on every early return, including when there
    // is no kit.
    std::unique_ptr<AutochopData> owned(data);
    ADrumkit* kit = Kit();
    if (kit == nullptr)
        return false;
    // The data replaces, and so frees, any previous autochop data even if the pad check below
    // fails. On the key-span path it may be null, which clears the field.
    fAutochopData = std::move(owned);
    // The span starts from the current pad, so that pad must have at least one layer.
    if (!kit->NoteHasLayers(static_cast<int>(fCurrentNote)))
    {
        ShowNotice("The selected pad has no samples.\n\nPress OK, then select a pad that has a sample\nand try again.");
        return false;
    }
    const int note = static_cast<int>(fCurrentNote);
    // The start note may be any note up to kHighestKeyspanNote and begins at the current note.
    sKeyspanStartNoteHandler.SetRange(0, kHighestKeyspanNote);
    sKeyspanStartNoteHandler.SetValue(note);
    if (screen == kAutochopScreen)
    {
        // Chop positions run from 0 to the number of detected beats; with no data both handlers
        // get the range 0 to 0.
        const int chops = fAutochopData ? static_cast<int>(fAutochopData->fBeats.size()) : 0;
        sAutochopChopEndHandler.SetRange(0, chops);
        sAutochopChopStartHandler.SetRange(0, chops);
        // The start first goes to 0, so the end's lower bound lets it reach every chop.
        sAutochopChopStartHandler.SetValue(0);
        sAutochopChopEndHandler.SetValue(chops);
        sAutochopChopStartHandler.SetValue(0);
    }
    else
    {
        // The end note cannot go below the current note, so a fresh span covers exactly one note,
        // for example 36 to 36.
        sKeyspanEndNoteHandler.SetRange(note, kHighestKeyspanNote);
        sKeyspanEndNoteHandler.SetValue(note);
    }
    SetScreenByIndex(screen);
    // Editing is switched off on these screens, so that DoKeyspanDone's call to HandleEdit turns
    // it back on.
    fEditing = false;
    fCurrentPage = 0;
    SelectPagePropertyAtIndex(0);
    UpdateBank(screen);
    ShowPage(0);
    DisplayCurrentPadInformation();
    Utility::BlinkPad(fCurrentPad, false);
    return true;
}

void AKitModeController::DoKeyspanSaveCheck(QuestionCallback callback)
{
    ADrumkit* kit = Kit();
    if (kit == nullptr)
        return;
    const int first = sKeyspanStartNoteHandler.GetValue();
    // With autochop, the last note follows from the chop range rather than the end-note handler.
    const int last = fCurrentScreen == kAutochopScreen ? AutochopSaveEndNote(first) : sKeyspanEndNoteHandler.GetValue();
    bool overwrites = false;
    // The scan skips the current note and stops at the first other note with layers. For example,
    // a current note of 36 with a span of 36 to 40 asks for confirmation if note 38 has layers.
    for (int note = first; note <= last && !overwrites; ++note)
        overwrites = note != static_cast<int>(fCurrentNote) && kit->NoteHasLayers(note);
    // The caller passes the callback that the confirmation calls back. With nothing to overwrite,
    // the matching save runs directly.
    if (overwrites)
        AConfirmationScreen::Confirm("Pads with data will be overwritten.", "Cancel", "OK", callback, this, nullptr);
    else if (fCurrentScreen == kAutochopScreen)
        DoAutochopSaveData();
    else
        DoKeyspanSaveData();
}

void AKitModeController::DoKeyspanSaveCallback(bool ok, void* controller, void*)
{
    AKitModeController* self = LiveController(controller);
    if (self == nullptr)
        return;
    // OK saves the span; Cancel returns to editing without changing the kit.
    if (ok)
        self->DoKeyspanSaveData();
    else
        self->DoKeyspanDone();
}

void AKitModeController::DoKeyspanSaveData()
{
    if (ADrumkit* kit = Kit())
    {
        const juce::ScopedLock lock(fKitLock);
        // The kit copies the current note's instrument across the chosen span, under the kit lock
        // because the list changes.
        kit->DoKeyspan(static_cast<int>(fCurrentNote), sKeyspanStartNoteHandler.GetValue(),
                       sKeyspanEndNoteHandler.GetValue());
    }
    fDirty = true;
    DoKeyspanDone();
}

void AKitModeController::DoKeyspanDone()
{
    SetScreenByIndex(kEditScreen);
    // The bank is the current note divided by 12 in integer steps: note 40 gives bank 3.
    ChangeBank(fCurrentNote / 12);
    HandleEdit();
}

void AKitModeController::HandleAutochopAnalysis()
{
    ADrumkit* kit = Kit();
    if (kit == nullptr)
        return;
    // Only the sample on the current layer of the current pad is analysed.
    boost::shared_ptr<D2Urod::Sample> sample;
    if (const boost::shared_ptr<D2Urod::Instrument> instrument = InstrumentForCurrentNote(false))
    {
        if (instrument->ValidLayer(fCurrentLayer))
        {
            if (const boost::shared_ptr<D2Urod::InstrumentLayer> layer = instrument->get_layer(fCurrentLayer))
                sample = layer->get_sample();
        }
    }
    if (!sample)
    {
        ShowNotice("The selected layer has no sample.\n\nPress OK, then select a layer that has a sample\nand try again.");
        return;
    }
    // The data is handed to the dialog. If Autochop returns false it is freed here; otherwise
    // AutochopComplete either passes it on or frees it. fSourceNote keeps the pad that was
    // analysed.
    AutochopData* data = new AutochopData(sample);
    data->fSourceNote = static_cast<int32_t>(fCurrentNote);
    if (!AAutochopDialog::Autochop(AutochopComplete, this, data))
        delete data;
}

void AKitModeController::AutochopComplete(bool ok, AModeController* controller, AutochopData* data)
{
    AKitModeController* self = LiveController(controller);
    // On success HandleStartKeyspanOrAutochop takes the data, and on any other path it is freed
    // here.
    if (ok && self != nullptr)
        self->HandleStartKeyspanOrAutochop(kAutochopScreen, data);
    else
        delete data;
}

int AKitModeController::AutochopSaveEndNote(int firstNote) const
{
    // Each chop from the start chop up to, but not including, the end chop gets one note. For
    // example, a first note of 36 with chops 2 to 6 gives 36 + 6 - 2 - 1 = 39, so notes 36 to 39
    // hold four chops. With equal chops the result is first - 1, so the overwrite scan sees no
    // notes.
    return firstNote + sAutochopChopEndHandler.GetValue() - sAutochopChopStartHandler.GetValue() - 1;
}

void AKitModeController::DoAutochopSaveCallback(bool ok, void* controller, void*)
{
    AKitModeController* self = LiveController(controller);
    if (self == nullptr)
        return;
    // OK saves the chops; Cancel returns to editing without saving.
    if (ok)
        self->DoAutochopSaveData();
    else
        self->DoAutochopDone();
}

void AKitModeController::DoAutochopSaveData()
{
    ADrumkit* kit = Kit();
    if (kit != nullptr && fAutochopData)
    {
        const int first = sKeyspanStartNoteHandler.GetValue();
        const int last = AutochopSaveEndNote(first);
        const int firstChop = sAutochopChopStartHandler.GetValue();
        // Playing notes are cleared before the kit lock is taken and the chops are written from
        // the source note's current layer.
        Core::ClearPlayingNotes();
        const juce::ScopedLock lock(fKitLock);
        kit->DoAutochop(fAutochopData->fSourceNote, fCurrentLayer, fAutochopData.get(), firstChop, first, last);
    }
    fDirty = true;
    DoAutochopDone();
}

void AKitModeController::DoAutochopDone()
{
    // Leaving autochop goes back to editing the same way as leaving a key span.
    DoKeyspanDone();
}

// ---- The sample child ----

bool AKitModeController::ActivateSampleChild(AModeController* child)
{
    // True means the request was taken, even if the child is dropped later.
    if (Kit() == nullptr)
        return false;
    StartChildSampleMode(child);
    return true;
}

void AKitModeController::StartChildSampleMode(AModeController* child)
{
    if (child == nullptr)
        return;
    // Any earlier sample child is forgotten before the new one is either started or questioned.
    fSampleChild = nullptr;
    fSampleEditor = nullptr;
    const boost::shared_ptr<D2Urod::Instrument> instrument = InstrumentForCurrentNote(false);
    // With no instrument or no layer at the current index, the child starts at once. An existing
    // layer needs confirmation, and the child travels as the question's extra pointer.
    if (!instrument || !instrument->ValidLayer(fCurrentLayer))
        QuickCreateSample(child);
    else
        AConfirmationScreen::Confirm("\nThere is a sample on this layer.\n\nAre you sure you want to replace it?", "No",
                                     "Yes", DoStartChildSampleMode, this, child);
}

void AKitModeController::DoStartChildSampleMode(bool ok, void* controller, void* child)
{
    AKitModeController* self = LiveController(controller);
    AModeController* mode = static_cast<AModeController*>(child);
    // The answer is ignored unless the child is still this controller's child controller.
    if (self == nullptr || mode == nullptr || self->GetChildController() != mode)
        return;
    if (ok)
    {
        self->QuickCreateSample(mode);
        return;
    }
    // On No, the Sample LED is switched off.
    if (ALedManager* leds = ALedManager::Installed())
        leds->LightLed("Sample", false, ALedManager::kContinuous);
    // Not started: the child goes, so that kit mode takes further children again.
    self->DropUnstartedChild(mode);
}

void AKitModeController::QuickCreateSample(AModeController* child)
{
    // Only a sample editor can start here; any other child is dropped unstarted.
    ASampleEditor* sample = dynamic_cast<ASampleEditor*>(child);
    if (sample == nullptr)
    {
        DropUnstartedChild(child);
        return;
    }
    fSampleChild = child;
    fSampleEditor = sample;
    child->Activate();
    // The child is activated first, and then given a new sample file. Without a file manager no
    // sample is locked.
    if (AHardwareFileManager* manager = AHardwareFileManager::Installed())
        sample->LockSample(manager->GetNewSample());
}

// ---- The pattern child ----

bool AKitModeController::ActivatePatternChild(AModeController* child)
{
    if (Kit() == nullptr)
        return false;
    // With unsaved changes, the child waits in fPendingPatternChild while the user is asked
    // whether to save.
    if (IsDirty())
    {
        fPendingPatternChild = child;
        SaveBeforeQuickCreate("pattern", child, DoSaveCurrentBeforeQuickCreatingPattern);
    }
    else
    {
        StartChildPatternMode(child);
    }
    return true;
}

void AKitModeController::SaveBeforeQuickCreate(const char* what, AModeController* child, QuestionCallback callback)
{
    ADrumkit* kit = Kit();
    if (kit == nullptr)
        return;
    // The extra reference keeps the kit alive while the question is pending; the callback releases
    // it.
    kit->AddRef();
    StartChildModeCallbackData* data = new StartChildModeCallbackData{child, kit};
    AConfirmationScreen::Confirm(std::string("\nQuick creating a ") + what + "...\n\n\n\nDo you want to save your changes?",
                                 "No", "Yes", callback, this, data);
}

void AKitModeController::DoSaveCurrentBeforeQuickCreatingPattern(bool ok, void* controller, void* dataPointer)
{
    // The callback owns the heap data, and the unique_ptr frees it on every path.
    std::unique_ptr<StartChildModeCallbackData> data(static_cast<StartChildModeCallbackData*>(dataPointer));
    AKitModeController* self = LiveController(controller);
    if (self != nullptr && data)
    {
        if (ok)
        {
            // HandleSaveStartChildPatternMode releases the kit it is given, so it gets its own
            // reference on top of the question's.
            data->fKit->AddRef();
            self->HandleSaveStartChildPatternMode(data->fKit);
        }
        else
        {
            self->StartPendingPatternChild();
        }
    }
    // The question's reference is released even when the controller is gone.
    if (data)
        Release(data->fKit);
}

bool AKitModeController::HandleSaveStartChildPatternMode(ADrumkit* given)
{
    ADrumkit* kit = given != nullptr ? given : Kit();
    if (kit == nullptr)
        return false;
    bool saved = false;
    // The kit is saved in place only when it is writable and already has a file; otherwise the
    // save-as dialog runs, and its callback starts the child.
    if (kit->getWritable() && kit->GetFile().IsPresent())
    {
        saved = SaveKitFile(kit);
        if (saved)
        {
            // The dirty flag is cleared only if the saved kit is still the current kit.
            if (kit == Kit())
                fDirty = false;
            FileAdded(kit->GetFile());
            StartPendingPatternChild();
        }
        else
        {
            // The changes stay in the kit, which stays dirty; pattern mode does not start.
            ShowSaveResult(false);
            DropUnstartedChild(fPendingPatternChild);
        }
    }
    else
    {
        HandleInsertCopyKit(kit, SaveDialogDoneStartChildPatternMode);
    }
    // The reference passed in is released on every path. The return value is false while a save-as
    // dialog is still pending.
    if (given != nullptr)
        Release(given);
    return saved;
}

void AKitModeController::SaveDialogDoneStartChildPatternMode(const std::string& name, const std::string& group,
                                                             const AFilesystem& store, void* controller, void* copyPointer)
{
    ADrumkit* copy = static_cast<ADrumkit*>(copyPointer);
    AKitModeController* self = LiveController(controller);
    // When AskIfNameTaken returns true, this call ends before saving and before releasing the
    // copy.
    if (self != nullptr && self->AskIfNameTaken(copy, name, group, store, SaveDialogDoneStartChildPatternMode))
        return;
    if (self != nullptr)
    {
        if (store == AFilesystem::kInvalidFilesystem || copy == nullptr)
        {
            // The name dialog was cancelled: pattern mode starts with the kit unsaved.
            self->StartPendingPatternChild();
        }
        else if (self->SaveKitToLocation(copy, name, group, store))
        {
            self->StartPendingPatternChild();
        }
        else
        {
            self->ShowSaveResult(false);
            self->DropUnstartedChild(self->fPendingPatternChild);
        }
    }
    Release(copy);
}

void AKitModeController::StartPendingPatternChild()
{
    // The pending child is cleared before it starts, so a second call does nothing. It starts only
    // while it is still the child controller.
    AModeController* child = fPendingPatternChild;
    fPendingPatternChild = nullptr;
    if (child != nullptr && GetChildController() == child)
        StartChildPatternMode(child);
}

void AKitModeController::StartChildPatternMode(AModeController* child)
{
    // Only a pattern editor can start here; any other child is dropped unstarted.
    APatternEditor* patternMode = dynamic_cast<APatternEditor*>(child);
    if (patternMode == nullptr)
    {
        DropUnstartedChild(child);
        return;
    }
    AHardwareFileManager* manager = AHardwareFileManager::Installed();
    // The pattern uses a new pattern file, or kInvalidFile when no manager is installed. The
    // unique_ptr holds it until LockPattern takes it.
    std::unique_ptr<APattern> pattern(
        new APattern(manager != nullptr ? manager->GetNewPattern() : AHardwareFile::kInvalidFile));
    pattern->SetWritable(false);
    if (ADrumkit* kit = Kit())
    {
        // Loading and assigning the kit to track 0 happen only while there is a current kit.
        pattern->Load();
        pattern->AssignKitToTrack(kit, 0);
    }
    patternMode->LockPattern(pattern.release());
    // The child is activated only after its pattern has been locked.
    child->Activate();
}
