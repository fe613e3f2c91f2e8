/*
 * Provides a one-line stored document and modes that edit it through AEditableObjectController,
 * along with a fixture that drives them with firmware events. The controller's hooks for
 * TestDocument are declared as explicit specialisations near the top and defined inline at the
 * end, so the mode class in between instantiates the template with them already declared. Pump and
 * Dispatch run events synchronously, and every fixture input dispatches, pumps and then draws the
 * top screen into fDisplay. ParentMode and TestDocumentMode count live instances in sLive, and the
 * hooks record what the controller reports into TestDocumentMode's vectors and counter through
 * ModeOf. Teardown closes all modes and dialogs, then unlocks folders, uninstalls the manager and
 * removes the stores.
 */
#pragma once

// A small stored object and a mode that edits it through the editable-object controller, in
// temporary stores: a temporary HOME (the user store and the settings document live there) and
// a program folder whose share/tandor/data is the factory store. The prompts are answered by
// dispatching firmware events on the test thread, and the screens draw into a real LCD image.

#include "../storage/StoreFixture.h"
#include "LockedFolders.h"
#include "firmware/core/framework/AEditableObjectController.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/core/framework/AModeTitleScreen.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/core/framework/ABrowseModeController.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "platform/AtomicFile.h"
#include "platform/PlatformPaths.h"
#include "firmware/lcd/screens/AScreenManager.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace EditableTest
{
    // One line of text kept in a file of the patterns folder.
    struct TestDocument
    {
        // fFile gives both the name and the path for the hooks. SaveObject clears fDirty, and
        // ObjectIsWritable also refuses any file on the factory store whatever fWritable says.
        AHardwareFile fFile;
        std::string fText;
        bool fDirty = false;
        bool fWritable = true;
    };

    class TestDocumentMode;
}

// The hooks of the test document, declared before anything uses them.
template <>
AHardwareFile AEditableObjectController<EditableTest::TestDocument>::ObjectName(EditableTest::TestDocument*);
// An explicit specialisation must be declared before any use that would instantiate the member
// implicitly; otherwise the program is ill-formed.
template <>
AHardwareFile AEditableObjectController<EditableTest::TestDocument>::ObjectPath(EditableTest::TestDocument*);
template <>
void AEditableObjectController<EditableTest::TestDocument>::SetObjectName(EditableTest::TestDocument*,
                                                                          const AHardwareFile&);
template <>
bool AEditableObjectController<EditableTest::TestDocument>::ObjectIsWritable(EditableTest::TestDocument*);
template <>
bool AEditableObjectController<EditableTest::TestDocument>::ObjectIsDirty(EditableTest::TestDocument*);
template <>
bool AEditableObjectController<EditableTest::TestDocument>::SaveObject(EditableTest::TestDocument*);
template <>
EditableTest::TestDocument* AEditableObjectController<EditableTest::TestDocument>::LoadObject(
    const AHardwareFile&, EditableTest::TestDocument*);
template <>
void AEditableObjectController<EditableTest::TestDocument>::RemoveObject(EditableTest::TestDocument*);
template <>
EditableTest::TestDocument* AEditableObjectController<EditableTest::TestDocument>::CopyObject(
    EditableTest::TestDocument*);
template <>
void AEditableObjectController<EditableTest::TestDocument>::CurrentObjectChanged(EditableTest::TestDocument*);
template <>
void AEditableObjectController<EditableTest::TestDocument>::CurrentObjectRemoved(EditableTest::TestDocument*);
template <>
void AEditableObjectController<EditableTest::TestDocument>::RefreshObjectPaths(EditableTest::TestDocument*);
template <>
std::string AEditableObjectController<EditableTest::TestDocument>::ObjectSaveScreenLabel();

namespace EditableTest
{
    inline AFirmware& Firmware()
    {
        // Dereferences the firmware singleton, so the firmware must exist before any helper here
        // runs.
        return *AFirmware::getInstance();
    }

    // Dispatches what is queued, on this thread (no event thread runs in these tests).
    inline void Pump()
    {
        // Events queued by the handlers of earlier events are dispatched in the same call, until
        // the count reaches zero.
        while (Firmware().PendingEventCount() > 0)
            Firmware().HandleNextEvent();
    }

    // Dispatches one event on this thread, then what it queued.
    inline void Dispatch(const AFirmwareEvent& event)
    {
        // DistributeEvent hands the event over at once, and Pump then runs whatever its handlers
        // queued.
        Firmware().DistributeEvent(event);
        Pump();
    }

    // The chain of mode kinds from the main mode up to the topmost mode.
    inline std::vector<AModeController::MajorMode> Chain()
    {
        std::vector<AModeController::MajorMode> chain;
        for (AModeController* mode = Firmware().TopmostModeController(); mode != nullptr;
             mode = mode->GetParentController())
            chain.insert(chain.begin(), mode->GetModeType());
        return chain;
    }

    // Ends every mode and deletes the dialogs left on the stack (they own themselves).
    inline void CloseEverything()
    {
        // The guard stops after 64 rounds, so a handler that never leaves cannot hang the
        // teardown.
        for (int guard = 0; guard < 64 && Firmware().FirstHandler() != nullptr; ++guard)
        {
            AModeController* topmost = Firmware().TopmostModeController();
            // When a mode is on top with no dialog above it, its eldest parent is deactivated with
            // force set to true, which ends the whole chain. Otherwise the first handler is
            // treated as a dialog.
            if (topmost != nullptr && !Firmware().DialogOnTop())
            {
                topmost->GetEldestParentController()->Deactivate(true);
                Pump();
                continue;
            }
            // The cast is taken before popping because the dialog is deleted here. A handler that
            // is not an AModalDialog casts to null, and deleting null does nothing.
            AModalDialog* dialog = dynamic_cast<AModalDialog*>(Firmware().FirstHandler());
            Firmware().PopTopmostScreen();
            delete dialog;
        }
        Pump();
    }

    // A plain mode that takes children and leaves at once.
    class ParentMode : public AModeController
    {
    public:
        // sLive counts live instances; the fixture resets it in SetUp, so a test can check that
        // every mode was destroyed.
        ParentMode() : AModeController(Pattern, nullptr), fScreen("parent") { ++sLive; }
        ~ParentMode() override
        {
            // The screen is also popped on destruction, which covers a mode deleted without going
            // through HandleDeactivate.
            AScreenManager::Installed()->PopScreen(&fScreen);
            --sLive;
        }
        void Activate() override
        {
            AModeController::Activate();
            AScreenManager::Installed()->PushScreen(&fScreen, this);
        }
        bool HandleDeactivate(bool) override
        {
            AScreenManager::Installed()->PopScreen(&fScreen);
            // Finishes deactivation at once and reports success, without prompting.
            FinishDeactivate();
            return true;
        }
        // Returns false for every event, so this mode never consumes input.
        bool HandleEventImpl(const AFirmwareEvent&) override { return false; }
        void UpdateImpl(ADisplay& display) override { fScreen.Display(display); }
        bool SelectPagePropertyAtIndex(int) override { return true; }
        int MinPropertyIndex() const override { return 0; }
        int SelectedPropertyIndex() const override { return 0; }
        bool SetSelectedProperty(const DataInfo*, bool, bool) override { return true; }

        static int sLive;
        AModeTitleScreen fScreen;
    };

    // An inline static member definition lets several test files include this header without
    // duplicate symbols.
    inline int ParentMode::sLive = 0;

    inline std::string ReadFile(const std::string& path)
    {
        return TestSupport::ReadTextFile(path);
    }

    inline bool FileExists(const std::string& path)
    {
        return std::filesystem::exists(path);
    }

    // The mode of the test document. Its keys: Save saves (naming a copy when needed),
    // InsertCopy names a copy, Edit renames, Delete deletes, Exit leaves through the parent
    // (or as the main mode, asks the firmware for song mode). The browser loads into it.
    class TestDocumentMode : public AEditableObjectController<TestDocument>
    {
    public:
        explicit TestDocumentMode(TestDocument* document, MajorMode mode = Pattern, AModeController* parent = nullptr)
            : AEditableObjectController<TestDocument>(mode, document, parent), fScreen("document")
        {
            ++sLive;
        }
        ~TestDocumentMode() override
        {
            AScreenManager::Installed()->PopScreen(&fScreen);
            --sLive;
        }

        void Activate() override
        {
            AModeController::Activate();
            // Activate can run again, for example when a child mode leaves; the HasScreen check
            // keeps a second copy of the screen off the stack, while fActivations still counts
            // every call.
            if (!AScreenManager::Installed()->HasScreen(&fScreen))
                AScreenManager::Installed()->PushScreen(&fScreen, this);
            ++fActivations;
        }
        bool HandleDeactivate(bool force) override
        {
            AScreenManager::Installed()->PopScreen(&fScreen);
            // The screen is popped first, and the controller's own HandleDeactivate then decides
            // whether the mode can leave.
            return AEditableObjectController<TestDocument>::HandleDeactivate(force);
        }
        bool HandleEventImpl(const AFirmwareEvent& event) override
        {
            switch (event.Type())
            {
                case Save:
                    return HandleSave(nullptr, DeleteOnCancelSaveOnConfirm, std::string(), nullptr);
                case InsertCopy:
                    return HandleInsertCopyObject(nullptr, DeleteOnCancelSaveOnConfirm, std::string());
                case Edit:
                    // Edit renames the current Object() on disk through DoRenameFile.
                    return HandleRename(Object(), DoRenameFile, std::string());
                case Delete:
                    return HandleDeleteObject();
                case Exit:
                    // Without a parent, Exit is consumed and this handler does nothing further.
                    if (AModeController* parent = GetParentController())
                        parent->DeleteChildController();
                    return true;
                default:
                    return false;
            }
        }
        void UpdateImpl(ADisplay& display) override { fScreen.Display(display); }
        bool SelectPagePropertyAtIndex(int) override { return true; }
        int MinPropertyIndex() const override { return 0; }
        int SelectedPropertyIndex() const override { return 0; }
        bool SetSelectedProperty(const DataInfo*, bool, bool) override { return true; }
        // This is the message the controller's save prompt shows, which tests can compare against
        // TopMessage().
        std::string GetSaveMessage() const override { return "Do you want to save your document?"; }

        void LoadFileFromBrowse(const AHardwareFile& file) override
        {
            // The request is recorded before loading, so fBrowsed holds it even if the load fails.
            fBrowsed.push_back("load " + file.GetRelativePath());
            HandleLoad(file);
        }
        void RenameFileFromBrowse(const AHardwareFile& file) override
        {
            // Rename and edit from the browser only record the request.
            fBrowsed.push_back("rename " + file.GetRelativePath());
        }
        void EditFileFromBrowse(const AHardwareFile& file) override
        {
            fBrowsed.push_back("edit " + file.GetRelativePath());
        }
        bool ActivateBrowseChild(AModeController* child) override
        {
            ABrowseModeController* browser = dynamic_cast<ABrowseModeController*>(child);
            // Any child that is not a browser is declined by returning false.
            if (browser == nullptr)
                return false;
            browser->Activate();
            // fOfferFileAndEdit is passed as Configure's last argument, so tests can change it
            // before the browser opens.
            browser->Configure("BROWSE DOCUMENTS", AFilesystem::kInvalidFilesystem, "PatternMode", fOfferFileAndEdit);
            // The list context belongs to this call and is destroyed on return, after
            // BrowseObjects has used it.
            std::unique_ptr<AFileList::AContext> context(AHardwareFileManager::Installed()->GetPatternList());
            if (Object() != nullptr)
                context->Select(Object()->fFile);
            browser->BrowseObjects(context.get());
            return true;
        }

        static int sLive;
        AModeTitleScreen fScreen;
        int fActivations = 0;
        bool fOfferFileAndEdit = true;
        std::vector<std::string> fChanged;  // relative paths of the objects announced
        std::vector<std::string> fRemoved;
        int fRefreshed = 0;
        std::vector<std::string> fBrowsed;
    };

    inline int TestDocumentMode::sLive = 0;

    inline TestDocumentMode& ModeOf(AEditableObjectController<TestDocument>* controller)
    {
        // The static_cast is valid only when the controller really is a TestDocumentMode; the
        // hooks below depend on every TestDocument controller in these tests being one.
        return *static_cast<TestDocumentMode*>(controller);
    }

    // Temporary stores (StoreTest::StoreFixture), the file manager as the firmware's, and the
    // firmware's screen stack for one test.
    class EditableFixture : public StoreTest::StoreFixture
    {
    protected:
        void SetUp() override
        {
            // Requires the previous test to have left an empty screen stack.
            ASSERT_EQ(0, Firmware().ScreenCount());
            StoreFixture::SetUp();
            // Recreates the factory document in each test's fresh factory store, with the text
            // "factory", which FactoryDocument() matches.
            StoreTest::Touch(Factory() + "/patterns/FactoryDoc.tnpt", "factory");
            // From here, AHardwareFileManager::Installed() returns this fixture's manager, which
            // CopyObject and ActivateBrowseChild use; TearDown installs nullptr again.
            AHardwareFileManager::Install(&Manager());
            TestDocumentMode::sLive = 0;
            ParentMode::sLive = 0;
        }

        void TearDown() override
        {
            // Modes and dialogs close while the manager is still installed, and folders are
            // unlocked before the stores' own teardown.
            CloseEverything();
            fLocked.UnlockAll();
            AHardwareFileManager::Install(nullptr);
            StoreFixture::TearDown();
        }

        std::string UserFile(const std::string& relative) const { return UserPath() + "/" + relative; }

        // A document saved on the user store as patterns/<name>.tnpt.
        TestDocument* UserDocument(const std::string& name, const std::string& text)
        {
            // EXPECT rather than ASSERT, since a fatal gtest assertion cannot be used in a
            // function that returns a value. The caller receives a new clean document on the user
            // store.
            EXPECT_TRUE(TestSupport::WriteTextFile(UserFile("patterns/" + name + ".tnpt"), text));
            TestDocument* document = new TestDocument;
            document->fFile = AHardwareFile("patterns/" + name + ".tnpt", User());
            document->fText = text;
            return document;
        }

        // A writable store in a folder of its own, reported as mounted.
        AFilesystem AddStore(const std::string& name, const std::string& id)
        {
            // The store's folder lies under stores/<name> in the fixture's root, with its own
            // patterns folder.
            const std::string folder = fRoot / ("stores/" + name);
            StoreTest::MakeFolder(folder + "/patterns");
            StoreTest::WriteIdentity(folder, id, name);
            StoreTest::AnnounceMount(folder);
            // After the mount is announced, the manager is asked for the filesystem with this
            // identity.
            return Manager().FilesystemWithId(id);
        }

        TestDocument* FactoryDocument()
        {
            TestDocument* document = new TestDocument;
            document->fFile = AHardwareFile("patterns/FactoryDoc.tnpt", FactoryStore());
            document->fText = "factory";
            // Marked not writable; ObjectIsWritable would refuse it anyway, because it lies on the
            // factory store.
            document->fWritable = false;
            return document;
        }

        // The document mode as the main mode.
        TestDocumentMode* StartMode(TestDocument* document)
        {
            // The new mode has no parent, so Chain() starts with it.
            TestDocumentMode* mode = new TestDocumentMode(document);
            mode->Activate();
            return mode;
        }

        // ---- Input ----
        void Post(FirmwareEventType type, intptr_t data = 0, FirmwareEventModifiers modifiers = kNoModifiers)
        {
            // Each input is dispatched and pumped, then the top screen is drawn, as the LCD would
            // show it.
            Dispatch(AFirmwareEvent(type, AFirmwareEvent::IntData(data), 0, nullptr, modifiers));
            Draw();
        }
        void SoftKey(int index) { Post(FunctionButton, index); }
        // A data or cursor event with its heap payload.
        void PostData(FirmwareEventType type, float delta, FirmwareEventModifiers modifiers = kNoModifiers)
        {
            Dispatch(AFirmwareEvent(type, new DataInfo(0.0f, delta), 0, nullptr, modifiers));
            Draw();
        }
        // A click on the LCD widget with that identifier.
        void Click(int32_t identifier) { Post(MouseDown, identifier); }
        void Key(int code, FirmwareEventModifiers modifiers = kNoModifiers) { Post(KeyPress, code, modifiers); }
        // Replaces the text of the field under the cursor on the save-name screen.
        void TypeIntoField(const std::string& text)
        {
            Key(juce::KeyPress::homeKey);
            // Home followed by kMaxNameLength deletes clears any existing text of up to that
            // length before the new text is typed. The unsigned char cast keeps bytes above 127
            // from becoming negative key codes.
            for (int i = 0; i < ACategorizedSaveScreen::kMaxNameLength; ++i)
                Key(juce::KeyPress::deleteKey);
            for (char c : text)
                Key(static_cast<unsigned char>(c));
        }
        void TypeName(const std::string& name) { TypeIntoField(name); }
        void TypeGroup(const std::string& group)
        {
            // Tab moves the cursor from the name field to the group field.
            Key(juce::KeyPress::tabKey);
            TypeIntoField(group);
        }

        // ---- What the LCD shows ----
        template <class T>
        T* Top()
        {
            // Returns null when the top screen is of another type or there is none.
            return dynamic_cast<T*>(Firmware().TopScreen());
        }
        std::string TopMessage()
        {
            // A confirmation screen is checked before a choice screen; with neither on top, the
            // message is empty.
            if (AConfirmationScreen* confirmation = Top<AConfirmationScreen>())
                return confirmation->Message();
            if (AChoiceScreen* choice = Top<AChoiceScreen>())
                return choice->Message();
            return std::string();
        }
        std::string SavePrompt()
        {
            ACategorizedSaveScreen* screen = Top<ACategorizedSaveScreen>();
            // The placeholder text makes a comparison against an expected prompt fail with a
            // readable message.
            return screen != nullptr ? screen->Prompt() : std::string("(no save screen)");
        }
        // The top screen draws into the LCD image, as the LCD component's paint has it do.
        void Draw()
        {
            // The screen manager's lock is held while drawing.
            AScreenManager::ScopedLock lock(Firmware());
            if (AScreen* screen = Firmware().TopScreen())
                screen->Display(fDisplay);
        }

        // ---- Failing stores ----
        // Makes the folder refuse new files, for root too (the immutable flag where the file
        // system has one); false when that cannot be done here.
        bool LockFolder(const std::string& folder)
        {
            return fLocked.Lock(folder);
        }

        ADisplay fDisplay;
        TestSupport::LockedFolders fLocked;
    };
}

// ---- The hooks ----

using EditableTest::TestDocument;

template <>
inline AHardwareFile AEditableObjectController<TestDocument>::ObjectName(TestDocument* document)
{
    // Name and path are both the document's file; a null document gives a default AHardwareFile.
    return document != nullptr ? document->fFile : AHardwareFile();
}

template <>
inline AHardwareFile AEditableObjectController<TestDocument>::ObjectPath(TestDocument* document)
{
    return document != nullptr ? document->fFile : AHardwareFile();
}

template <>
inline void AEditableObjectController<TestDocument>::SetObjectName(TestDocument* document, const AHardwareFile& file)
{
    // For example, "patterns/New" becomes "patterns/New.tnpt", while "patterns/New.tnpt" is kept
    // as it is; the store is kept in both cases.
    if (document == nullptr)
        return;
    // Documents always end in ".tnpt", as pattern files do.
    document->fFile = file.GetFileExtension() == "tnpt"
                          ? file
                          : AHardwareFile(file.GetRelativePath() + ".tnpt", file.GetFilesystem());
}

template <>
inline bool AEditableObjectController<TestDocument>::ObjectIsWritable(TestDocument* document)
{
    // Both the document's own flag and a non-factory store are required.
    return document != nullptr && document->fWritable &&
           !AHardwareFileManager::IsFactoryFilesystem(document->fFile.GetFilesystem());
}

template <>
inline bool AEditableObjectController<TestDocument>::ObjectIsDirty(TestDocument* document)
{
    // There is no null check here, so the controller must pass a document.
    return document->fDirty;
}

template <>
inline bool AEditableObjectController<TestDocument>::SaveObject(TestDocument* document)
{
    std::string error;
    const std::string path = document->fFile.GetAbsolutePath();
    // On failure the document stays dirty and false is returned; the error text is discarded.
    if (!Platform::WriteFileAtomically(path, document->fText.data(), document->fText.size(), error))
        return false;
    document->fDirty = false;
    // A successful save also marks the document writable.
    document->fWritable = true;
    return true;
}

template <>
inline TestDocument* AEditableObjectController<TestDocument>::LoadObject(const AHardwareFile& file, TestDocument*)
{
    // A missing file gives null. Otherwise the new document is clean and writable unless it lies
    // on the factory store.
    if (!file.Exists())
        return nullptr;
    TestDocument* document = new TestDocument;
    document->fFile = file;
    document->fText = TestSupport::ReadTextFile(file.GetAbsolutePathWithoutCreating());
    document->fWritable = !AHardwareFileManager::IsFactoryFilesystem(file.GetFilesystem());
    return document;
}

template <>
inline void AEditableObjectController<TestDocument>::RemoveObject(TestDocument* document)
{
    document->fFile.DeleteOnDisk();
}

template <>
inline TestDocument* AEditableObjectController<TestDocument>::CopyObject(TestDocument* document)
{
    // Two texts choose special cases: "cannot be copied" makes the copy fail with null, and
    // "copied with its file" returns a copy that keeps the original's file, store and flags.
    if (document == nullptr || document->fText == "cannot be copied")
        return nullptr;
    AHardwareFileManager* manager = AHardwareFileManager::Installed();
    TestDocument* copy = new TestDocument(*document);
    if (document->fText == "copied with its file") // as T's copy constructor copies
        return copy;
    // Otherwise the copy goes to the user store at the same relative path, made unique by the
    // manager with "_copy", and is writable. For example, a factory "patterns/FactoryDoc.tnpt"
    // copy lands on the user store.
    copy->fFile = manager->CreateUniqueName(
        AHardwareFile(document->fFile.GetRelativePath(), manager->GetUserFilesystem()), "_copy");
    copy->fWritable = true;
    return copy;
}

template <>
inline void AEditableObjectController<TestDocument>::CurrentObjectChanged(TestDocument* document)
{
    // A null current document is recorded as an empty string.
    EditableTest::ModeOf(this).fChanged.push_back(document != nullptr ? document->fFile.GetRelativePath() : "");
}

template <>
inline void AEditableObjectController<TestDocument>::CurrentObjectRemoved(TestDocument* document)
{
    // A document must be passed, since its path is read without a null check.
    EditableTest::ModeOf(this).fRemoved.push_back(document->fFile.GetRelativePath());
}

template <>
inline void AEditableObjectController<TestDocument>::RefreshObjectPaths(TestDocument*)
{
    // Only counts the calls; no paths are changed.
    ++EditableTest::ModeOf(this).fRefreshed;
}

template <>
inline std::string AEditableObjectController<TestDocument>::ObjectSaveScreenLabel()
{
    // The save-name screen's label for this document type.
    return "Name your document";
}
