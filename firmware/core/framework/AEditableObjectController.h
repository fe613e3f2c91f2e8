#pragma once

#include "base/messages/ABroadcaster.h"
#include "firmware/core/framework/AEditableObjectNaming.h"
#include "base/messages/AEnvelope.h"
#include "firmware/core/firmware/AExitPromptScreen.h"
#include "firmware/core/framework/AModeSwitching.h"
#include "firmware/lcd/screens/AScreenManager.h"
#include "base/errors/AImplementationException.h"
#include "firmware/core/framework/AModeController.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/storage/ACategorizedSaveScreen.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

// The base of every mode that edits one stored object (effect presets, patterns, samples,
// songs, the system settings). It holds the current object and carries out, the same way for
// every T, the file flows behind the edit keys: loading another object (asking first whether
// unsaved changes are to be saved), saving in place or under a new name, insert/copy,
// renaming, deleting, and the question asked when a mode with unsaved changes is left.
//
// What depends on T goes through the object hooks below, which each mode supplies as explicit
// specialisations of these members (declared before the mode's class, defined inline or in
// one source file); an unspecialised hook throws AImplementationException. The template talks
// to the user only through the confirmation screen, the exit question and the save-name
// screen, sends no broadcast of its own (but kMsgModeStateChanged when a mode stays after a
// cancelled leave) and keeps no undo.
//
// Flows. Each prompt or name screen the template opens carries this controller and the object
// it is about; its answer arrives through one of the static callbacks. An object handed to a
// flow (a copy being named, the unsaved object behind a question) belongs to the flow until a
// callback installs it, saves it or deletes it. The controller keeps a record of its open
// dialogs: when it is deleted while one is still up (a forced leave), it takes those dialogs
// away with it, so no callback ever reaches a controller that is gone.
//
// Names. What the user typed is checked (not empty, not "." or "..", no "/", "\\" or NUL); the
// file tested for a clash is the file that is then written (AEditableObjectNaming::NamedFile),
// and a clash asks for another name before anything is overwritten. A save that fails puts the
// object's old name back, leaves it as it was (dirty) and says so on the LCD.
//
// Leaving. With unsaved changes and no force, HandleDeactivate asks "Cancel / No / Yes": No
// leaves without saving, Yes saves and leaves (naming a copy first when the object has no
// writable file), Cancel stays in the mode. A mode that stays is put back where it was (as
// its parent's child, or as the main mode, the mode that replaced it leaving again and a
// pending quit being called off) and activated again, so a mode's Activate must bring it back
// from the state its own HandleDeactivate left it in. Where it cannot be put back (its parent
// has gone), the question is asked again without Cancel. Until the answer the controller lives
// on with its object held by the question; a failed save or copy shows the error and asks
// again; nothing finishes the leave but an answer.
//
// Threads: the firmware event thread only.
template <class T>
class AEditableObjectController : public AModeController
{
public:
    // (ok, controller, object): the confirmation screen's callback shape.
    typedef void (*ConfirmationCallback)(bool ok, void* controller, void* object);
    // (name, group, store, controller, object): the save-name screen's; the store is
    // AFilesystem::kInvalidFilesystem when the user cancelled.
    typedef void (*SaveNameCallback)(const std::string& name, const std::string& group, const AFilesystem& location,
                                     void* controller, void* object);

    // The object becomes the current object (may be null).
    AEditableObjectController(MajorMode mode, T* object, AModeController* parent);
    // Takes away the controller's open dialogs, deletes the objects its flows hold, then the
    // current object.
    ~AEditableObjectController() override;

    AEditableObjectController(const AEditableObjectController&) = delete;
    AEditableObjectController& operator=(const AEditableObjectController&) = delete;

    // The current object; null when there is none.
    T* Object() const { return fObject; }
    // The argument, or the current object when the argument is null.
    T* DefaultIfNull(T* object) const { return object != nullptr ? object : fObject; }
    void DeleteObject(T* object) { delete object; }
    // Deletes the current object and clears it.
    void DeleteObject();

    // Loads another object. With unsaved changes the new object is loaded first and shown, and
    // then the user is asked whether to save the old one; an object that cannot be read leaves
    // the unsaved one current, and nothing is asked. True when an object was loaded.
    bool HandleLoad(const AHardwareFile& file);
    // The load question alone for a dirty current object: a copy stands in as the current
    // object until the load that follows replaces it.
    void CheckToSaveChanges();
    // Replaces the current object by the one read from the file and tells the mode. An object
    // that cannot be read leaves none (the mode is told the old one is gone) unless LoadObject
    // keeps the current one; an exception from LoadObject changes nothing.
    bool LoadObjectAndUpdatePage(const AHardwareFile& file);
    // Saves the object (the current one for null) in place, or has the user name a copy when
    // it has no writable file; `namingStarted` (may be null) tells which. False without object.
    bool HandleSave(T* object, SaveNameCallback callback, const std::string& prompt, bool* namingStarted);
    // Copies the object and opens the save-name screen for the copy; false without object or
    // when no copy could be made.
    bool HandleInsertCopyObject(T* object, SaveNameCallback callback, const std::string& prompt);
    // Opens the save-name screen for the object (the prompt, or ObjectSaveScreenLabel()).
    bool HandleRename(T* object, SaveNameCallback callback, const std::string& prompt);
    // Asks before deleting the current object's file; a read-only one cannot be deleted.
    bool HandleDeleteObject();
    // The leave: at once when forced, clean or without object; otherwise the exit question
    // (false: pending until answered).
    bool HandleDeactivate(bool force) override;
    // The question of the exit prompt, for example "Do you want to save your pattern?".
    virtual std::string GetSaveMessage() const = 0;

    // The exit question is pending.
    bool Leaving() const { return fQuestion == kLeaveQuestion; }
    // The object the pending load or exit question is about; null when none is pending.
    T* UnsavedObject() const { return fUnsavedObject; }

    // ---- Answers of the template's prompts ----
    static void DoSaveChangesConfirmed(bool ok, void* controller, void* object);
    static void DoSaveChangesDeactivate(bool ok, void* controller, void* object);
    static void DoExitChoice(int choice, void* controller, void* object);
    static void DoDeleteConfirmed(bool ok, void* controller, void* object);
    static void DoRenameCopy(bool ok, void* controller, void* object);
    // ---- Answers of the save-name screen ----
    // Writes the object under that name (no clash test); for an in-place save.
    static void DoSave(const std::string& name, const std::string& group, const AFilesystem& location,
                       void* controller, void* object);
    static void DoSaveToNewFile(const std::string& name, const std::string& group, const AFilesystem& location,
                                void* controller, void* object);
    static void DoSaveToNewFileAndDeactivate(const std::string& name, const std::string& group,
                                             const AFilesystem& location, void* controller, void* object);
    // For the modes' save and insert/copy keys: a saved copy becomes the current object; a
    // cancelled one is removed again.
    static void DeleteOnCancelSaveOnConfirm(const std::string& name, const std::string& group,
                                            const AFilesystem& location, void* controller, void* object);
    // For the modes' rename keys: writes the new file, then deletes the old one (a read-only
    // one, such as the factory's, stays).
    static void DoRenameFile(const std::string& name, const std::string& group, const AFilesystem& location,
                             void* controller, void* object);
    // The save under a new name: true when saved. A refused name or a clash opens the notice
    // that leads back to the name screen; a failed save says so.
    static bool SaveToNewFileHelper(const std::string& name, const std::string& group, const AFilesystem& location,
                                    void* controller, void* object);

    // ---- Object hooks (specialised per T) ----
    // The object's file; null gives an empty file.
    AHardwareFile ObjectName(T* object);
    // The file the object is written to, as the clash test must see it.
    AHardwareFile ObjectPath(T* object);
    // A new name in memory; nothing on disk.
    void SetObjectName(T* object, const AHardwareFile& file);
    bool ObjectIsWritable(T* object);
    bool ObjectIsDirty(T* object);
    // Writes the object to its file; true when that worked.
    bool SaveObject(T* object);
    // A new object read from the file, or null; must not delete `previous`. Answering
    // `previous` itself keeps the current object as it is.
    T* LoadObject(const AHardwareFile& file, T* previous);
    // Deletes the object's file from its store.
    void RemoveObject(T* object);
    // A new object equal to the given one that can be saved under another name; null when
    // none can be made. The template's own uses T's copy constructor.
    T* CopyObject(T* object);
    void CurrentObjectChanged(T* object);
    void CurrentObjectRemoved(T* object);
    void RefreshObjectPaths(T* object);
    std::string ObjectSaveScreenLabel();

protected:
    T* fObject;

private:
    enum Question
    {
        kNoQuestion,
        kLoadQuestion,
        kLeaveQuestion
    };

    enum SaveOutcome
    {
        kSaved,
        kCancelled,
        kRefused,
        kClash,
        kFailed
    };

    // An open dialog of this controller and the object its answer will be about.
    struct Flow
    {
        AModalDialog* fDialog;
        T* fObject;
        bool fOwnsObject;
    };

    static AEditableObjectController* Self(void* controller) { return static_cast<AEditableObjectController*>(controller); }
    static void DoAskAgain(bool ok, void* controller, void* object);

    // ---- Flow records ----
    void Track(AModalDialog* dialog, T* object);
    // Forgets the dialogs that are no longer on the screen stack (the one that has just
    // answered among them).
    void FlowEnded();
    // Takes the open dialogs away and deletes what they hold; no hook is called (destructor).
    void CloseFlows();
    // The same before a leave while a flow is open; the unsaved object of a load question
    // becomes the current object again.
    void CloseFlowsForLeaving();

    // ---- Dialogs ----
    void Ask(const std::string& message, const std::string& f3, const std::string& f4, ConfirmationCallback callback,
             T* object);
    static void Notify(const std::string& message);
    void OpenNameScreen(T* object, SaveNameCallback callback, const std::string& prompt);
    // The error, then (within a question) the question again.
    void AfterFailure(const std::string& message);

    // ---- Questions ----
    void AskQuestion();
    // The question is answered for good: the unsaved object goes (and with it the mode, for
    // the exit question).
    void FinishQuestion();
    void FinishLeaving();
    // "Yes": saves the unsaved object in place, or names a copy of it.
    void SaveUnsaved();
    bool CanStay() const;
    void Stay();

    // ---- Saving ----
    bool NeedsName(T* object);
    bool TrySave(T* object);
    bool SaveInPlace(T* object);
    bool FileIsFree(const AHardwareFile& file) const;
    // Names the object as the user asked and writes it; `attempted` is the file tried. With
    // `mustBeNew` an existing file is a clash. The object keeps its old name unless saved.
    SaveOutcome SaveUnderName(const std::string& name, const std::string& group, const AFilesystem& location,
                              T* object, bool mustBeNew, AHardwareFile& attempted);
    // The object becomes the current one; the one it replaces is deleted once the mode has
    // been told.
    void InstallAsCurrent(T* object);
    // A copy nobody will use: its file (if any) is removed and it is deleted. Never the
    // current or the unsaved object.
    void AbandonCopy(T* object);
    // The copy still names the file of the current or the unsaved object (a copy made with
    // T's copy constructor does): that file is theirs and stays.
    bool SharesFileWithKeptObject(T* object);

    T* fUnsavedObject = nullptr;
    Question fQuestion = kNoQuestion;
    bool fLeftAsChild = false;
    bool fOfferStay = true;
    std::vector<Flow> fFlows;
};

// ---------------------------------------------------------------------------------------------
// Construction

template <class T>
AEditableObjectController<T>::AEditableObjectController(MajorMode mode, T* object, AModeController* parent)
    : AModeController(mode, parent), fObject(object)
{
}

template <class T>
AEditableObjectController<T>::~AEditableObjectController()
{
    CloseFlows();
    T* unsaved = fUnsavedObject;
    fUnsavedObject = nullptr;
    delete unsaved;
    DeleteObject();
}

template <class T>
void AEditableObjectController<T>::DeleteObject()
{
    T* object = fObject;
    fObject = nullptr;
    delete object;
}

// ---------------------------------------------------------------------------------------------
// Object hooks: the modes specialise them.

template <class T>
AHardwareFile AEditableObjectController<T>::ObjectName(T*)
{
    throw AImplementationException("Specialize AEditableObjectController::ObjectName.");
}

template <class T>
AHardwareFile AEditableObjectController<T>::ObjectPath(T*)
{
    throw AImplementationException("Specialize AEditableObjectController::ObjectPath.");
}

template <class T>
void AEditableObjectController<T>::SetObjectName(T*, const AHardwareFile&)
{
    throw AImplementationException("Specialize AEditableObjectController::SetObjectName.");
}

template <class T>
bool AEditableObjectController<T>::ObjectIsWritable(T*)
{
    throw AImplementationException("Specialize AEditableObjectController::ObjectIsWritable.");
}

template <class T>
bool AEditableObjectController<T>::ObjectIsDirty(T*)
{
    throw AImplementationException("Specialize AEditableObjectController::ObjectIsDirty.");
}

template <class T>
bool AEditableObjectController<T>::SaveObject(T*)
{
    throw AImplementationException("Specialize AEditableObjectController::SaveObject.");
}

template <class T>
T* AEditableObjectController<T>::LoadObject(const AHardwareFile&, T*)
{
    throw AImplementationException("Specialize AEditableObjectController::LoadObject.");
}

template <class T>
void AEditableObjectController<T>::RemoveObject(T*)
{
    throw AImplementationException("Specialize AEditableObjectController::RemoveObject.");
}

template <class T>
T* AEditableObjectController<T>::CopyObject(T* object)
{
    return object != nullptr ? new T(*object) : nullptr;
}

template <class T>
void AEditableObjectController<T>::CurrentObjectChanged(T*)
{
    throw AImplementationException("Specialize AEditableObjectController::CurrentObjectChanged.");
}

template <class T>
void AEditableObjectController<T>::CurrentObjectRemoved(T*)
{
    throw AImplementationException("Specialize AEditableObjectController::CurrentObjectRemoved.");
}

template <class T>
void AEditableObjectController<T>::RefreshObjectPaths(T*)
{
    throw AImplementationException("Specialize AEditableObjectController::RefreshObjectPaths.");
}

template <class T>
std::string AEditableObjectController<T>::ObjectSaveScreenLabel()
{
    throw AImplementationException("Specialize AEditableObjectController::ObjectSaveScreenLabel.");
}

// ---------------------------------------------------------------------------------------------
// Loading

template <class T>
bool AEditableObjectController<T>::HandleLoad(const AHardwareFile& file)
{
    T* unsaved = nullptr;
    if (fQuestion == kNoQuestion && fObject != nullptr && ObjectIsDirty(fObject))
        unsaved = fObject;
    if (unsaved == nullptr)
        return LoadObjectAndUpdatePage(file);

    // The new object first: when it cannot be read the unsaved one simply stays.
    T* loaded = LoadObject(file, unsaved);
    if (loaded == nullptr || loaded == unsaved)
        return false;
    fObject = loaded;
    fUnsavedObject = unsaved;
    fQuestion = kLoadQuestion;
    AskQuestion();
    CurrentObjectChanged(loaded);
    return true;
}

template <class T>
void AEditableObjectController<T>::CheckToSaveChanges()
{
    if (fQuestion != kNoQuestion || fObject == nullptr || !ObjectIsDirty(fObject))
        return;
    T* copy = CopyObject(fObject);
    if (copy == nullptr)
        return;
    fUnsavedObject = fObject;
    fObject = copy;
    fQuestion = kLoadQuestion;
    AskQuestion();
}

template <class T>
bool AEditableObjectController<T>::LoadObjectAndUpdatePage(const AHardwareFile& file)
{
    T* previous = fObject;
    T* loaded = LoadObject(file, previous);
    fObject = loaded;
    if (loaded == nullptr)
    {
        // The mode lets go of the old object before it goes.
        if (previous != nullptr)
            CurrentObjectRemoved(previous);
        delete previous;
        return false;
    }
    CurrentObjectChanged(loaded);
    if (previous == loaded)
        return false;
    delete previous;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Saving, copying, naming

template <class T>
bool AEditableObjectController<T>::NeedsName(T* object)
{
    return !ObjectIsWritable(object) || !ObjectPath(object).IsPresent();
}

template <class T>
bool AEditableObjectController<T>::TrySave(T* object)
{
    try
    {
        return SaveObject(object);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

template <class T>
bool AEditableObjectController<T>::SaveInPlace(T* object)
{
    if (!TrySave(object))
        return false;
    if (object == fObject)
        CurrentObjectChanged(object);
    return true;
}

template <class T>
bool AEditableObjectController<T>::FileIsFree(const AHardwareFile& file) const
{
    if (const AHardwareFileManager* manager = AHardwareFileManager::Installed())
        return manager->NameIsUnique(file);
    return !file.Exists();
}

template <class T>
typename AEditableObjectController<T>::SaveOutcome
AEditableObjectController<T>::SaveUnderName(const std::string& name, const std::string& group,
                                            const AFilesystem& location, T* object, bool mustBeNew,
                                            AHardwareFile& attempted)
{
    if (location == AFilesystem::kInvalidFilesystem)
        return kCancelled;
    if (!AEditableObjectNaming::IsAcceptable(name, group))
        return kRefused;
    const AHardwareFile old = ObjectName(object);
    SetObjectName(object, AEditableObjectNaming::NamedFile(old, name, group, location));
    attempted = ObjectPath(object);
    if (mustBeNew && !FileIsFree(attempted))
    {
        SetObjectName(object, old);
        return kClash;
    }
    if (!TrySave(object))
    {
        SetObjectName(object, old);
        return kFailed;
    }
    return kSaved;
}

template <class T>
bool AEditableObjectController<T>::HandleSave(T* object, SaveNameCallback callback, const std::string& prompt,
                                              bool* namingStarted)
{
    object = DefaultIfNull(object);
    if (object == nullptr)
        return false;
    if (NeedsName(object))
    {
        if (namingStarted != nullptr)
            *namingStarted = true;
        if (!HandleInsertCopyObject(object, callback, prompt))
        {
            if (namingStarted != nullptr)
                *namingStarted = false;
            Notify(AEditableObjectNaming::CopyFailedMessage(ObjectName(object)));
        }
        return true;
    }
    if (namingStarted != nullptr)
        *namingStarted = false;
    if (!SaveInPlace(object))
        Notify(AEditableObjectNaming::SaveFailedMessage(ObjectPath(object)));
    return true;
}

template <class T>
bool AEditableObjectController<T>::HandleInsertCopyObject(T* object, SaveNameCallback callback,
                                                          const std::string& prompt)
{
    object = DefaultIfNull(object);
    if (object == nullptr)
        return false;
    T* copy = CopyObject(object);
    if (copy == nullptr)
        return false;
    return HandleRename(copy, callback, prompt);
}

template <class T>
bool AEditableObjectController<T>::HandleRename(T* object, SaveNameCallback callback, const std::string& prompt)
{
    if (object == nullptr)
        return false;
    OpenNameScreen(object, callback, prompt.empty() ? ObjectSaveScreenLabel() : prompt);
    return true;
}

template <class T>
void AEditableObjectController<T>::InstallAsCurrent(T* object)
{
    T* previous = fObject;
    fObject = object;
    CurrentObjectChanged(object);
    if (previous != nullptr && previous != object)
        delete previous;
}

template <class T>
void AEditableObjectController<T>::AbandonCopy(T* object)
{
    if (object == nullptr || object == fObject || object == fUnsavedObject)
        return;
    if (!SharesFileWithKeptObject(object))
    {
        try
        {
            RemoveObject(object);
        }
        catch (const std::exception&)
        {
            // A copy made in memory has no file to remove.
        }
    }
    delete object;
}

template <class T>
bool AEditableObjectController<T>::SharesFileWithKeptObject(T* object)
{
    try
    {
        const AHardwareFile file = ObjectPath(object);
        for (T* kept : {fObject, fUnsavedObject})
            if (kept != nullptr && ObjectPath(kept) == file)
                return true;
        return false;
    }
    catch (const std::exception&)
    {
        return true; // when in doubt, nothing is removed
    }
}

template <class T>
void AEditableObjectController<T>::DoSave(const std::string& name, const std::string& group,
                                          const AFilesystem& location, void* controller, void* object)
{
    AEditableObjectController* self = Self(controller);
    T* item = static_cast<T*>(object);
    if (self == nullptr || item == nullptr)
        return;
    self->FlowEnded();
    AHardwareFile attempted;
    switch (self->SaveUnderName(name, group, location, item, false, attempted))
    {
        case kSaved:
            if (item == self->fObject)
                self->CurrentObjectChanged(item);
            break;
        case kRefused:
            Notify(AEditableObjectNaming::kInvalidNameMessage);
            break;
        case kFailed:
            self->AfterFailure(AEditableObjectNaming::SaveFailedMessage(attempted));
            break;
        default:
            break;
    }
}

template <class T>
bool AEditableObjectController<T>::SaveToNewFileHelper(const std::string& name, const std::string& group,
                                                       const AFilesystem& location, void* controller, void* object)
{
    AEditableObjectController* self = Self(controller);
    T* item = static_cast<T*>(object);
    if (self == nullptr || item == nullptr)
        return false;
    AHardwareFile attempted;
    switch (self->SaveUnderName(name, group, location, item, true, attempted))
    {
        case kSaved:
            return true;
        case kRefused:
            self->Ask(AEditableObjectNaming::kInvalidNameMessage, std::string(), "OK", DoRenameCopy, item);
            return false;
        case kClash:
            self->Ask(AEditableObjectNaming::kNameExistsMessage, std::string(), "OK", DoRenameCopy, item);
            return false;
        case kFailed:
            self->AbandonCopy(item);
            self->AfterFailure(AEditableObjectNaming::SaveFailedMessage(attempted));
            return false;
        case kCancelled:
        default:
            return false;
    }
}

template <class T>
void AEditableObjectController<T>::DoRenameCopy(bool ok, void* controller, void* object)
{
    AEditableObjectController* self = Self(controller);
    T* item = static_cast<T*>(object);
    if (self == nullptr || item == nullptr)
        return;
    self->FlowEnded();
    if (ok)
    {
        self->HandleRename(item, self->Leaving() ? DoSaveToNewFileAndDeactivate : DoSaveToNewFile,
                           AEditableObjectNaming::kChooseNewNamePrompt);
        return;
    }
    self->AbandonCopy(item);
    if (self->fQuestion != kNoQuestion)
        self->AskQuestion();
}

template <class T>
void AEditableObjectController<T>::DoSaveToNewFile(const std::string& name, const std::string& group,
                                                   const AFilesystem& location, void* controller, void* object)
{
    AEditableObjectController* self = Self(controller);
    T* item = static_cast<T*>(object);
    if (self == nullptr || item == nullptr)
        return;
    self->FlowEnded();
    if (location == AFilesystem::kInvalidFilesystem)
    {
        self->AbandonCopy(item);
        if (self->fQuestion != kNoQuestion)
            self->AskQuestion();
        return;
    }
    if (!SaveToNewFileHelper(name, group, location, controller, object))
        return;
    self->RefreshObjectPaths(item);
    self->InstallAsCurrent(item);
    if (self->fQuestion == kLoadQuestion)
        self->FinishQuestion();
}

template <class T>
void AEditableObjectController<T>::DoSaveToNewFileAndDeactivate(const std::string& name, const std::string& group,
                                                                const AFilesystem& location, void* controller,
                                                                void* object)
{
    AEditableObjectController* self = Self(controller);
    T* item = static_cast<T*>(object);
    if (self == nullptr)
        return;
    self->FlowEnded();
    if (item == nullptr)
    {
        self->FinishLeaving();
        return;
    }
    if (location == AFilesystem::kInvalidFilesystem)
    {
        // Back to the question: the user may still stay, leave without saving or try again.
        self->AbandonCopy(item);
        if (self->Leaving())
            self->AskQuestion();
        else
            self->FinishLeaving();
        return;
    }
    if (!SaveToNewFileHelper(name, group, location, controller, object))
        return;
    if (item != self->fObject && item != self->fUnsavedObject)
        delete item;
    self->FinishLeaving();
}

template <class T>
void AEditableObjectController<T>::DeleteOnCancelSaveOnConfirm(const std::string& name, const std::string& group,
                                                               const AFilesystem& location, void* controller,
                                                               void* object)
{
    AEditableObjectController* self = Self(controller);
    T* item = static_cast<T*>(object);
    if (self == nullptr || item == nullptr)
        return;
    self->FlowEnded();
    if (location == AFilesystem::kInvalidFilesystem)
    {
        self->AbandonCopy(item);
        return;
    }
    if (!SaveToNewFileHelper(name, group, location, controller, object))
        return;
    self->InstallAsCurrent(item);
    self->RefreshObjectPaths(item);
}

template <class T>
void AEditableObjectController<T>::DoRenameFile(const std::string& name, const std::string& group,
                                                const AFilesystem& location, void* controller, void* object)
{
    AEditableObjectController* self = Self(controller);
    T* item = static_cast<T*>(object);
    if (self == nullptr || item == nullptr)
        return;
    self->FlowEnded();
    if (location == AFilesystem::kInvalidFilesystem)
        return;
    if (!AEditableObjectNaming::IsAcceptable(name, group))
    {
        self->HandleRename(item, DoRenameFile, AEditableObjectNaming::kInvalidNameMessage);
        return;
    }
    const AHardwareFile oldName = self->ObjectName(item);
    const AHardwareFile oldPath = self->ObjectPath(item);
    // A file that must not be changed where it lies (the factory's) is left there.
    const bool oldMayGo = self->ObjectIsWritable(item);
    const AHardwareFile newName = AEditableObjectNaming::NamedFile(oldName, name, group, location);
    self->SetObjectName(item, newName);
    const AHardwareFile newPath = self->ObjectPath(item);
    if (!self->FileIsFree(newPath))
    {
        self->SetObjectName(item, oldName);
        self->HandleRename(item, DoRenameFile, AEditableObjectNaming::kRenameExistsPrompt);
        return;
    }
    // The new file first; the old one goes only once the new one is written.
    if (!self->TrySave(item))
    {
        self->SetObjectName(item, oldName);
        Notify(AEditableObjectNaming::SaveFailedMessage(newPath));
        return;
    }
    bool oldRemoved = true;
    if (oldMayGo &&
        (oldPath.GetFilesystem() != newPath.GetFilesystem() || oldPath.GetRelativePath() != newPath.GetRelativePath()))
    {
        self->SetObjectName(item, oldName);
        try
        {
            self->RemoveObject(item);
        }
        catch (const std::exception&)
        {
            oldRemoved = false;
        }
        self->SetObjectName(item, newName);
    }
    if (item != self->fObject)
        self->InstallAsCurrent(item);
    else
        self->CurrentObjectChanged(item);
    self->RefreshObjectPaths(item);
    if (!oldRemoved)
        Notify(AEditableObjectNaming::OldFileKeptMessage(oldPath));
}

// ---------------------------------------------------------------------------------------------
// Deleting

template <class T>
bool AEditableObjectController<T>::HandleDeleteObject()
{
    if (fObject == nullptr)
        return true;
    if (ObjectIsWritable(fObject))
        Ask(AEditableObjectNaming::DeleteQuestion(ObjectName(fObject)), "No", "Yes", DoDeleteConfirmed, fObject);
    else
        Notify(AEditableObjectNaming::kCannotDeleteMessage);
    return true;
}

template <class T>
void AEditableObjectController<T>::DoDeleteConfirmed(bool ok, void* controller, void* object)
{
    AEditableObjectController* self = Self(controller);
    T* item = static_cast<T*>(object);
    if (self == nullptr || item == nullptr)
        return;
    self->FlowEnded();
    if (!ok)
        return;
    AHardwareFile file;
    try
    {
        file = self->ObjectName(item);
        self->RemoveObject(item);
        if (item == self->fObject)
        {
            self->fObject = nullptr;
            self->CurrentObjectRemoved(item);
        }
        if (item != self->fUnsavedObject)
            delete item;
    }
    catch (...)
    {
        AConfirmationScreen::Confirm(AEditableObjectNaming::DeleteFailedMessage(file), std::string(), std::string(),
                                     nullptr, nullptr, nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Questions: load and leave

template <class T>
bool AEditableObjectController<T>::HandleDeactivate(bool force)
{
    if (force)
    {
        FinishDeactivate(); // deletes this controller, its dialogs and what they hold
        return true;
    }
    if (fQuestion == kLeaveQuestion)
        return false; // still asking
    CloseFlowsForLeaving();
    if (fObject == nullptr || !ObjectIsDirty(fObject))
    {
        FinishDeactivate();
        return true;
    }
    fUnsavedObject = fObject;
    fObject = nullptr;
    fQuestion = kLeaveQuestion;
    fLeftAsChild = GetParentController() != nullptr;
    fOfferStay = true;
    AskQuestion();
    return false;
}

template <class T>
void AEditableObjectController<T>::AskQuestion()
{
    if (fQuestion == kLoadQuestion)
    {
        Ask(AEditableObjectNaming::kLoadQuestion, "No", "Yes", DoSaveChangesConfirmed, fUnsavedObject);
        return;
    }
    if (fQuestion != kLeaveQuestion)
        return;
    const std::string message = AEditableObjectNaming::kExitQuestion + GetSaveMessage();
    if (!fOfferStay)
    {
        Ask(message, "No", "Yes", DoSaveChangesDeactivate, fUnsavedObject);
        return;
    }
    AExitPromptScreen* prompt = AExitPromptScreen::Create(message, DoExitChoice, this, fUnsavedObject);
    Track(prompt, fUnsavedObject);
    prompt->Show();
}

template <class T>
void AEditableObjectController<T>::DoAskAgain(bool, void* controller, void*)
{
    AEditableObjectController* self = Self(controller);
    if (self == nullptr)
        return;
    self->FlowEnded();
    self->AskQuestion();
}

template <class T>
void AEditableObjectController<T>::DoSaveChangesConfirmed(bool ok, void* controller, void* object)
{
    AEditableObjectController* self = Self(controller);
    if (self == nullptr)
        return;
    self->FlowEnded();
    if (self->fQuestion == kNoQuestion && object != nullptr)
    {
        self->fUnsavedObject = static_cast<T*>(object);
        self->fQuestion = kLoadQuestion;
    }
    if (self->fQuestion != kLoadQuestion)
        return;
    if (ok)
        self->SaveUnsaved();
    else
        self->FinishQuestion();
}

template <class T>
void AEditableObjectController<T>::DoSaveChangesDeactivate(bool ok, void* controller, void* object)
{
    AEditableObjectController* self = Self(controller);
    if (self == nullptr)
        return;
    self->FlowEnded();
    if (self->fQuestion == kNoQuestion)
    {
        self->fUnsavedObject = static_cast<T*>(object);
        self->fQuestion = kLeaveQuestion;
    }
    if (self->fQuestion != kLeaveQuestion)
        return;
    if (ok && self->fUnsavedObject != nullptr)
        self->SaveUnsaved();
    else
        self->FinishLeaving();
}

template <class T>
void AEditableObjectController<T>::DoExitChoice(int choice, void* controller, void*)
{
    AEditableObjectController* self = Self(controller);
    if (self == nullptr)
        return;
    self->FlowEnded();
    if (self->fQuestion != kLeaveQuestion)
        return;
    switch (choice)
    {
        case AExitPromptScreen::kCancel:
            if (self->CanStay())
            {
                self->Stay();
            }
            else
            {
                self->fOfferStay = false;
                self->AskQuestion();
            }
            break;
        case AExitPromptScreen::kNo:
            self->FinishLeaving();
            break;
        case AExitPromptScreen::kYes:
            self->SaveUnsaved();
            break;
        default:
            self->AskQuestion();
            break;
    }
}

template <class T>
void AEditableObjectController<T>::SaveUnsaved()
{
    T* object = fUnsavedObject;
    if (object == nullptr)
    {
        FinishQuestion();
        return;
    }
    if (!NeedsName(object))
    {
        if (TrySave(object))
            FinishQuestion();
        else
            AfterFailure(AEditableObjectNaming::SaveFailedMessage(ObjectPath(object)));
        return;
    }
    T* copy = nullptr;
    try
    {
        copy = CopyObject(object);
    }
    catch (const std::exception&)
    {
        copy = nullptr;
    }
    if (copy == nullptr)
    {
        AfterFailure(AEditableObjectNaming::CopyFailedMessage(ObjectName(object)));
        return;
    }
    OpenNameScreen(copy, fQuestion == kLeaveQuestion ? DoSaveToNewFileAndDeactivate : DoSaveToNewFile,
                   AEditableObjectNaming::kNewItemPrompt);
}

template <class T>
void AEditableObjectController<T>::FinishQuestion()
{
    if (fQuestion == kLeaveQuestion)
    {
        FinishLeaving();
        return;
    }
    T* object = fUnsavedObject;
    fUnsavedObject = nullptr;
    fQuestion = kNoQuestion;
    delete object;
}

template <class T>
void AEditableObjectController<T>::FinishLeaving()
{
    T* object = fUnsavedObject;
    fUnsavedObject = nullptr;
    fQuestion = kNoQuestion;
    delete object;
    FinishDeactivate(); // deletes this controller
}

template <class T>
bool AEditableObjectController<T>::CanStay() const
{
    if (!fLeftAsChild)
        return true;
    AModeController* parent = GetParentController();
    if (parent == nullptr || !parent->Active())
        return false;
    const AModeController* child = parent->GetChildController();
    return child == this || (child == nullptr && parent->WantsChildMode(GetModeType()));
}

template <class T>
void AEditableObjectController<T>::Stay()
{
    T* object = fUnsavedObject;
    fUnsavedObject = nullptr;
    fQuestion = kNoQuestion;
    fObject = object;
    AModeSwitching* switching = AModeSwitching::Installed();
    // A quit that waited for this mode is called off.
    switching->CancelShutdown();
    if (fLeftAsChild)
    {
        AModeController* parent = GetParentController();
        if (parent->GetChildController() == this)
        {
            Activate();
        }
        else if (!parent->ActivateChildController(this))
        {
            // The parent would not take it back after all.
            fObject = nullptr;
            fUnsavedObject = object;
            fQuestion = kLeaveQuestion;
            fOfferStay = false;
            AskQuestion();
            return;
        }
    }
    else
    {
        // The main mode that came in its place leaves again.
        AModeController* replacement = switching->TopmostModeController();
        if (replacement != nullptr && replacement != this)
            replacement->GetEldestParentController()->Deactivate(true);
        Activate();
    }
    ABroadcaster::BroadcastMessage(kMsgModeStateChanged, AEnvelope());
}

template <class T>
void AEditableObjectController<T>::AfterFailure(const std::string& message)
{
    if (fQuestion != kNoQuestion)
        Ask(message, std::string(), "OK", DoAskAgain, nullptr);
    else
        Notify(message);
}

// ---------------------------------------------------------------------------------------------
// Dialogs and their records

template <class T>
void AEditableObjectController<T>::Ask(const std::string& message, const std::string& f3, const std::string& f4,
                                       ConfirmationCallback callback, T* object)
{
    AConfirmationScreen* screen = new AConfirmationScreen(message, f3, f4, callback, this, object);
    Track(screen, object);
    screen->Show();
}

template <class T>
void AEditableObjectController<T>::Notify(const std::string& message)
{
    AConfirmationScreen::Confirm(message, std::string(), "OK", nullptr, nullptr, nullptr);
}

template <class T>
void AEditableObjectController<T>::OpenNameScreen(T* object, SaveNameCallback callback, const std::string& prompt)
{
    ACategorizedSaveScreen* screen = new ACategorizedSaveScreen();
    Track(screen, object);
    ACategorizedSaveScreen::GetNewFileName(screen, ObjectName(object), callback, this, object, prompt);
}

template <class T>
void AEditableObjectController<T>::Track(AModalDialog* dialog, T* object)
{
    const bool owns = object != nullptr && object != fObject && object != fUnsavedObject;
    fFlows.push_back(Flow{dialog, object, owns});
}

template <class T>
void AEditableObjectController<T>::FlowEnded()
{
    const AScreenManager* screens = AScreenManager::Installed();
    fFlows.erase(std::remove_if(fFlows.begin(), fFlows.end(),
                                [screens](const Flow& flow) { return !screens->HasScreen(flow.fDialog); }),
                 fFlows.end());
}

template <class T>
void AEditableObjectController<T>::CloseFlows()
{
    AScreenManager* screens = AScreenManager::Installed();
    std::vector<Flow> flows;
    flows.swap(fFlows);
    for (const Flow& flow : flows)
    {
        if (screens->HasScreen(flow.fDialog))
        {
            screens->PopScreen(flow.fDialog);
            delete flow.fDialog;
        }
        if (flow.fOwnsObject && flow.fObject != fObject && flow.fObject != fUnsavedObject)
            delete flow.fObject;
    }
}

template <class T>
void AEditableObjectController<T>::CloseFlowsForLeaving()
{
    FlowEnded();
    if (fFlows.empty() && fQuestion == kNoQuestion)
        return;
    AScreenManager* screens = AScreenManager::Installed();
    std::vector<Flow> flows;
    flows.swap(fFlows);
    for (const Flow& flow : flows)
    {
        if (screens->HasScreen(flow.fDialog))
        {
            screens->PopScreen(flow.fDialog);
            delete flow.fDialog;
        }
        if (flow.fOwnsObject)
            AbandonCopy(flow.fObject);
    }
    if (fQuestion == kLoadQuestion)
    {
        // The object just loaded is on disk as it is; the unsaved one is what the exit
        // question must be about.
        T* loaded = fObject;
        fObject = fUnsavedObject;
        fUnsavedObject = nullptr;
        fQuestion = kNoQuestion;
        if (fObject != nullptr)
            CurrentObjectChanged(fObject);
        if (loaded != fObject)
            delete loaded;
    }
}
