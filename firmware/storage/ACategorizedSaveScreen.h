#pragma once

#include "firmware/lcd/controls/AEditText.h"
#include "firmware/lcd/widgets/AImageWidget.h"
#include "firmware/lcd/screens/AModalDialog.h"
#include "firmware/lcd/widgets/AScreenHeaderMixin.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/lcd/widgets/ASelectionOrder.h"
#include "firmware/storage/AFileList.h"
#include "firmware/storage/ASaveLocationMixin.h"

#include <cstdint>
#include <string>

class AHardwareFile;

// The save-name dialog: the user edits a file's name and its group (the category the browse
// lists sort by) character by character, steps the group through the groups that exist for
// that kind of file, and picks the store to save to on the soft keys (ASaveLocationMixin).
// Modal: while it is up no mode changes. It hands the result to a callback and deletes itself;
// it saves nothing itself.
//
// A store key with a name that cannot be used for a file (empty, "." or "..", or holding "/",
// "\\" or NUL) is refused with "Please enter a valid name." and the dialog stays.
//
// The computer keyboard types into the field under the cursor; Escape cancels as Exit does, and
// a key held with Ctrl, Alt or Super types nothing: it is a shortcut, whose command the desktop
// carries out.
//
// Opened on the firmware thread with GetNewFileName; the callback runs on that thread after
// the dialog has left the screen stack, and the texts and store it receives are copies.
class ACategorizedSaveScreen : public AModalDialog, public AScreenHeaderMixin, public ASaveLocationMixin
{
public:
    // (name, group, store, first value, second value); the store is
    // AFilesystem::kInvalidFilesystem when the user cancelled.
    typedef void (*Callback)(const std::string& name, const std::string& group, const AFilesystem& location,
                             void* first, void* second);

    static constexpr int kMaxNameLength = 24;
    static constexpr int32_t kNameIdentifier = -1;
    static constexpr int32_t kCategoryIdentifier = -2;

    // Opens the dialog (a new one when none is given) for the file with the prompt above the
    // name; true.
    static bool GetNewFileName(ACategorizedSaveScreen* dialog, const AHardwareFile& file, Callback callback,
                               void* first, void* second, const std::string& prompt);

    ACategorizedSaveScreen();
    ~ACategorizedSaveScreen() override;

    void SetCallback(Callback callback, void* first, void* second);
    // Fills the name, the group, its icon and the header's store from the file, and takes the
    // file list of its kind for stepping the group. A file of no known kind leaves them empty.
    void SetFile(const AHardwareFile& file);
    void SetNameIdentifier(int32_t identifier);
    void SetCategoryIdentifier(int32_t identifier);

    void Display(ADisplay& display) override;
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    bool TakesTypedText() const override { return true; }
    // Closes the dialog and reports: 0-2 the picked store, 3 cancelled. Deletes the dialog.
    void End(int index) override;
    bool Done() const { return fDone; }

    void SelectName(bool select);
    void SelectCategory(bool select);
    void SelectFunctionButton(bool select, int index);
    // Moves the cursor n places along name, group, soft keys 0-3 (disabled keys are skipped).
    void ChangeSelection(long n);
    void ChangeEditTextCaratPosition(long n);
    void ChangeSelectedEditTextCharacter(int n);

    // What the dialog shows.
    const std::string& Prompt() const { return fNameLabel.Text(); }
    std::string Name();
    std::string Group();
    const AImageWidget& CategoryImage() const { return fCategoryImage; }
    // The field that takes character edits; null while a soft key is selected.
    const AEditText* CurrentField() const { return fSelectedEditText; }
    const AScreenWidget* SelectedWidget() const { return fSelectionOrder.SelectedWidget(); }

private:
    bool HandleKeyPress(const AFirmwareEvent& event);
    void SetGroupText(const std::string& group);

    Callback fCallback = nullptr;
    void* fCallbackData1 = nullptr;
    void* fCallbackData2 = nullptr;
    bool fDone = false;
    AFileList::AContext* fFileContext = nullptr;
    ASelectionOrder fSelectionOrder;
    AEditText* fSelectedEditText = nullptr;
    AScreenText fNameLabel;
    AEditText fNameEditText;
    AScreenText fCategoryLabel;
    AScreenRect fCategoryFrame;
    AImageWidget fCategoryImage;
    AEditText fCategoryEditText;
};
