/*
 * Builds and runs the save-name dialog. GetNewFileName sets the prompt, callback and file and
 * shows the dialog; the file's kind picks an owned file-list context, which the group field steps
 * through. HandleEventImpl and HandleKeyPress move a cursor through a fixed order of name field,
 * group field and four soft keys, and they edit the field under the cursor through
 * fSelectedEditText. End checks the name, removes the dialog, passes the texts and store to the
 * callback and deletes the object, so every dialog must be heap-allocated and is unusable after
 * End.
 */
#include "firmware/storage/ACategorizedSaveScreen.h"

#include "base/messages/ABroadcaster.h"
#include "firmware/storage/AEditableObjectNaming.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/core/events/HostKeyModifiers.h"
#include "base/util/Utility.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/lcd/display/ADisplay.h"
#include "base/files/AHardwareFile.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <strings.h>

namespace
{
    const int kHeaderBottom = AScreenHeaderMixin::kHeaderHeight;
    const int kSoftKeyRowHeight = 34;
    // Cursor order: name, group, soft keys 0 to 3.
    const int kSelectionOrderSize = 6;

    int Width()
    {
        return ADisplay::DisplaySize().fWidth;
    }

    int Height()
    {
        return ADisplay::DisplaySize().fHeight;
    }

    // The rows stack from the header down: a 30-pixel name label, the 68-pixel name field, a
    // 30-pixel group label, and then the group frame, which takes what is left above the 34-pixel
    // soft-key row.
    ARect NameLabelBounds()
    {
        return ARect(0, kHeaderBottom, Width(), 30);
    }

    ARect NameBounds()
    {
        return ARect(0, NameLabelBounds().Bottom(), Width(), 68);
    }

    ARect CategoryLabelBounds()
    {
        return ARect(0, NameBounds().Bottom(), Width(), 30);
    }

    ARect CategoryFrameBounds()
    {
        const int top = CategoryLabelBounds().Bottom();
        return ARect(0, top, Width(), Height() - top - kSoftKeyRowHeight);
    }

    ARect CategoryImageBounds()
    {
        const ARect frame = CategoryFrameBounds();
        // The icon sits 2 pixels inside the frame and is 30 pixels wide. The group text starts at
        // its right edge, 2 pixels lower and 4 pixels shorter.
        return ARect(frame.Left() + 2, frame.Top() + 2, 30, frame.Height() - 4);
    }

    ARect CategoryBounds()
    {
        const ARect icon = CategoryImageBounds();
        return ARect(icon.Right(), icon.Top() + 2, Width() - icon.Width(), icon.Height() - 4);
    }

    // The Delete key as X reports it (the DEL character) when it has no key code of its own.
    const int kAsciiDelete = 0x7f;

    // A key typed into a field: printable ASCII only, so that function and cursor keys the
    // field does not use type nothing.
    bool IsTypedCharacter(int key)
    {
        return key >= 0x20 && key < 0x7f;
    }
}

bool ACategorizedSaveScreen::GetNewFileName(ACategorizedSaveScreen* dialog, const AHardwareFile& file,
                                            Callback callback, void* first, void* second, const std::string& prompt)
{
    // A dialog passed in by the caller must also come from new, since End finishes with delete
    // this.
    if (dialog == nullptr)
        dialog = new ACategorizedSaveScreen();
    dialog->fNameLabel.SetText(prompt);
    dialog->SetCallback(callback, first, second);
    dialog->SetFile(file);
    dialog->Show();
    return true;
}

ACategorizedSaveScreen::ACategorizedSaveScreen()
    : AScreenHeaderMixin(Width(), this),
      ASaveLocationMixin(this),
      fSelectionOrder(),
      fNameLabel(NameLabelBounds(), "Name", this),
      fNameEditText(NameBounds(), std::string(), kJustifyTopLeft, this, kMaxNameLength),
      fCategoryLabel(CategoryLabelBounds(), "Group", kJustifyLeft, this),
      fCategoryFrame(CategoryFrameBounds(), this, kDisplayColorSteelBlue),
      fCategoryImage(CategoryImageBounds(), std::string(), &fCategoryFrame),
      fCategoryEditText(CategoryBounds(), std::string(), kJustifyTopLeft, &fCategoryFrame, kMaxNameLength)
{
    SetReleasesSwallowedPayloads(true);
    SetTitle(" FILE");
    SetHeaderModeIcon(AScreenHeader::kSampleModeIconId);

    fNameLabel.SetErase(true);
    fNameLabel.SetEraseColor(kDisplayColorDeepBlue);
    fNameLabel.SetTextSizeInPixels(20);
    fNameLabel.SetHas3dLook(true);
    fNameLabel.SetTextColor(kDisplayColorSilver);

    fNameEditText.SetErase(true);
    fNameEditText.SetEraseColor(kDisplayColorSteelBlue);
    fNameEditText.SetTextSizeInPixels(28);
    fNameEditText.SetHas3dLook(true);
    fNameEditText.SetTextColor(kDisplayColorWhite);
    fNameEditText.SetIdentifier(kNameIdentifier);

    fCategoryLabel.SetErase(true);
    fCategoryLabel.SetEraseColor(kDisplayColorDeepBlue);
    fCategoryLabel.SetTextSizeInPixels(16);
    fCategoryLabel.SetHas3dLook(true);
    fCategoryLabel.SetTextColor(kDisplayColorSilver);

    fCategoryFrame.SetHas3dLook(true);

    fCategoryImage.SetErase(true);
    fCategoryImage.SetEraseColor(kDisplayColorSteelBlue);

    fCategoryEditText.SetErase(true);
    fCategoryEditText.SetEraseColor(kDisplayColorSteelBlue);
    fCategoryEditText.SetTextSizeInPixels(24);
    fCategoryEditText.SetTextColor(kDisplayColorWhite);
    fCategoryEditText.SetSelectionColor(kDisplayColorSteelBlue);
    fCategoryEditText.SetDragable(true);
    fCategoryEditText.SetIdentifier(kCategoryIdentifier);

    SetFButtonsLabelOnly(true);
    AScreenWidget* order[kSelectionOrderSize] = {&fNameEditText, &fCategoryEditText, FButton(kFButton1),
                                                 FButton(kFButton2), FButton(kFButton3), FButton(kFButton4)};
    // The cursor starts on the name field. SelectName also clears the soft keys and the group.
    fSelectionOrder.InitializeSelectionOrder(order, order + kSelectionOrderSize, &fNameEditText);
    SelectName(true);
}

ACategorizedSaveScreen::~ACategorizedSaveScreen()
{
    // No store-list change may reach the chooser while the dialog goes.
    ABroadcaster::RemoveListener(static_cast<ASaveLocationMixin*>(this));
    // The file-list context is owned: SetFile replaces and deletes it, and it is deleted with the
    // dialog.
    delete fFileContext;
}

void ACategorizedSaveScreen::SetCallback(Callback callback, void* first, void* second)
{
    fCallback = callback;
    fCallbackData1 = first;
    fCallbackData2 = second;
}

void ACategorizedSaveScreen::SetFile(const AHardwareFile& file)
{
    AHardwareFileManager* manager = AHardwareFileManager::Installed();
    AFileList::AContext* context = manager != nullptr ? manager->FileListForType(file) : nullptr;
    // The old context is deleted even when the new file has no known kind, which leaves the group
    // dial with no context.
    delete fFileContext;
    fFileContext = context;
    if (fFileContext == nullptr)
        return;
    fFileContext->Select(file);
    const std::string group = file.GetCategory();
    // The icon uses the raw category. Only the shown text swaps the no-category name, compared
    // without regard to case, for the user-category name.
    fCategoryImage.SetImage(Utility::LowerCase(group));
    SetGroupText(::strcasecmp(group.c_str(), AHardwareFile::NoCategoryName().c_str()) == 0
                     ? AHardwareFile::UserCategoryName()
                     : group);
    fNameEditText.SetText(file.GetNameWithoutCategory());
    SetHeaderLocation(file.GetFilesystem());
}

void ACategorizedSaveScreen::SetGroupText(const std::string& group)
{
    fCategoryEditText.SetText(group);
}

void ACategorizedSaveScreen::SetNameIdentifier(int32_t identifier)
{
    fNameEditText.SetIdentifier(identifier);
}

void ACategorizedSaveScreen::SetCategoryIdentifier(int32_t identifier)
{
    fCategoryEditText.SetIdentifier(identifier);
}

std::string ACategorizedSaveScreen::Name()
{
    return fNameEditText.Text();
}

std::string ACategorizedSaveScreen::Group()
{
    return fCategoryEditText.Text();
}

void ACategorizedSaveScreen::Display(ADisplay& display)
{
    PreDraw(display);
    Header().Draw(display);
    fNameLabel.Draw(display);
    fNameEditText.Draw(display);
    fCategoryLabel.Draw(display);
    fCategoryFrame.Draw(display);
    fCategoryImage.Draw(display);
    fCategoryEditText.Draw(display);
    PostDraw(display);
}

// ---- Selection ----

void ACategorizedSaveScreen::SelectName(bool select)
{
    fNameEditText.Select(select);
    // Deselecting returns at once. The select paths deselect the other fields by passing false,
    // and without this return they would keep calling each other.
    if (!select)
        return;
    SelectFunctionButton(false, -1);
    SelectCategory(false);
    fSelectedEditText = &fNameEditText;
}

void ACategorizedSaveScreen::SelectCategory(bool select)
{
    fCategoryFrame.Select(select);
    fCategoryEditText.Select(select);
    fCategoryImage.SetDirty();
    if (!select)
        return;
    SelectName(false);
    SelectFunctionButton(false, -1);
    fSelectedEditText = &fCategoryEditText;
}

void ACategorizedSaveScreen::SelectFunctionButton(bool select, int index)
{
    if (!select)
    {
        // -1 is passed to SelectFButton when no soft key is to stay selected.
        SelectFButton(static_cast<FButtonIndex>(-1));
        return;
    }
    SelectName(false);
    SelectCategory(false);
    SelectFButton(static_cast<FButtonIndex>(index));
    // No field takes character edits while a soft key holds the cursor.
    fSelectedEditText = nullptr;
}

void ACategorizedSaveScreen::ChangeSelection(long n)
{
    // A soft key is recognised by being neither field, and its identifier is passed on as the
    // soft-key index. A null widget changes nothing.
    AScreenWidget* widget = fSelectionOrder.NextSelection(static_cast<int32_t>(n));
    if (widget == &fNameEditText)
        SelectName(true);
    else if (widget == &fCategoryEditText)
        SelectCategory(true);
    else if (widget != nullptr)
        SelectFunctionButton(true, widget->Identifier());
}

void ACategorizedSaveScreen::ChangeEditTextCaratPosition(long n)
{
    if (fSelectedEditText == nullptr)
        return;
    if (n > 0)
        fSelectedEditText->SelectNextCharacter();
    else
        fSelectedEditText->SelectPreviousCharacter(false);
}

void ACategorizedSaveScreen::ChangeSelectedEditTextCharacter(int n)
{
    if (fSelectedEditText == nullptr)
        return;
    if (n > 0)
        fSelectedEditText->UpSelectedCharacter();
    else
        fSelectedEditText->DownSelectedCharacter();
}

// ---- Events ----

bool ACategorizedSaveScreen::HandleEventImpl(const AFirmwareEvent& event)
{
    switch (event.Type())
    {
        case FunctionButton:
            HandleFunctionButtonEvent(event);
            return true;
        case Cursor:
        {
            // The event's float payload is taken and deleted here; a missing payload counts as 0.
            float* payload = static_cast<float*>(event.Data());
            float position = payload != nullptr ? *payload : 0.0f;
            delete payload;
            // The negated test also turns NaN into 0.
            if (!(position >= 0.0f))
                position = 0.0f;
            // The dial's position names a place in the cursor order, its top end the last.
            const int place = std::min(static_cast<int>(std::min(position, 1.0f) * kSelectionOrderSize),
                                       kSelectionOrderSize - 1);
            // Example: 0.5 gives place 3, the second soft key, and 1.0 gives 6, which is held to
            // 5, the fourth. The order is stepped back by its full length, ChangeSelection(0)
            // applies the widget it then holds, and the cursor moves place steps from there.
            fSelectionOrder.NextSelection(-kSelectionOrderSize);
            ChangeSelection(0);
            if (place > 0)
                ChangeSelection(place);
            return true;
        }
        case CursorStep:
            // With the dial-rotation modifier a step moves the cursor; without it, the step moves
            // the caret of the selected field.
            if (event.HasModifier(kCursorDialRotation))
                ChangeSelection(event.IntValue());
            else
                ChangeEditTextCaratPosition(event.IntValue());
            return true;
        case Data:
        {
            // The DataInfo payload is owned here and deleted after its delta is read.
            DataInfo* info = static_cast<DataInfo*>(event.Data());
            const float change = info != nullptr ? info->delta : 0.0f;
            delete info;
            // With the group frame selected, the data control steps the context's groups one at a
            // time, and a zero delta counts as forward. The shown text then follows the context's
            // category and is not typed.
            if (fCategoryFrame.Selected())
            {
                if (fFileContext != nullptr)
                {
                    if (change >= 0.0f)
                        fFileContext->NextCategory(1);
                    else
                        fFileContext->PreviousCategory(1);
                    SetGroupText(fFileContext->Category());
                }
            }
            else if (change != 0.0f && fNameEditText.Selected())
            {
                // On the name field only the sign of a nonzero delta matters: one character up or
                // down per event.
                ChangeSelectedEditTextCharacter(change > 0.0f ? 1 : -1);
            }
            return true;
        }
        case DataStep:
        {
            DataInfo* info = static_cast<DataInfo*>(event.Data());
            // The delta is truncated, so 2.9 gives 2 and -0.5 gives 0.
            // ChangeSelectedEditTextCharacter treats any value above 0 as up and every other value
            // as down.
            const int change = info != nullptr ? static_cast<int>(info->delta) : 0;
            delete info;
            ChangeSelectedEditTextCharacter(change);
            return true;
        }
        case DataButton:
            // The data button acts only while a soft key holds the cursor. It then presses that
            // key by sending a FunctionButton event that carries the key's identifier.
            if (fSelectedEditText == nullptr)
            {
                if (const AScreenWidget* widget = fSelectionOrder.SelectedWidget())
                    HandleFunctionButtonEvent(AFirmwareEvent(FunctionButton, AFirmwareEvent::IntData(widget->Identifier()),
                                                             0, nullptr, kNoModifiers));
            }
            return true;
        // Delete and InsertCopy edit the name field when it is selected, and the group field in
        // every other case, including when a soft key is selected.
        case Delete:
            (fNameEditText.Selected() ? fNameEditText : fCategoryEditText).DeleteCharacter();
            return true;
        case InsertCopy:
            (fNameEditText.Selected() ? fNameEditText : fCategoryEditText).InsertCharacter();
            return true;
        case Exit:
            // Exit cancels: End skips the name check and reports an invalid store.
            End(kCancelIndex);
            return true;
        case KeyPress:
            return HandleKeyPress(event);
        default:
            return false;
    }
}

bool ACategorizedSaveScreen::HandleKeyPress(const AFirmwareEvent& event)
{
    const int key = event.IntValue();
    const bool shift = event.HasModifier(kShiftKeyPressed);
    // Tab is checked before the firmware services, so it always moves the cursor, and Shift moves
    // it backwards.
    if (key == juce::KeyPress::tabKey)
    {
        ChangeSelection(shift ? -1 : 1);
        return true;
    }
    // Keys that the firmware services take go no further.
    if (AFirmwareServices::KeyPress(event))
        return true;
    if (key == juce::KeyPress::escapeKey)
    {
        End(kCancelIndex);
        return true;
    }
    // A shortcut (Ctrl+Q, Alt+...): its command comes from the desktop, nothing is typed.
    if (HostKeyModifiers::HoldsCommandKey(event.Modifiers()))
        return true;
    AEditText* field = fSelectedEditText;
    // Every remaining key is reported as handled, whether or not it types anything.
    if (field == nullptr || !field->Selected())
        return true;
    // Both the JUCE key codes and the raw codes 0x7f and 8 are accepted, for Delete and Backspace.
    if (key == juce::KeyPress::leftKey)
        field->SelectPreviousCharacter(false);
    else if (key == juce::KeyPress::rightKey)
        field->SelectNextCharacter();
    else if (key == juce::KeyPress::deleteKey || key == kAsciiDelete)
        field->DeleteKey();
    else if (key == juce::KeyPress::insertKey)
        field->InsertCharacter();
    else if (key == juce::KeyPress::backspaceKey || key == 8)
        field->BackSpace();
    else if (key == juce::KeyPress::homeKey)
        field->SelectFirstCharacter();
    else if (key == juce::KeyPress::endKey)
        field->SelectEndPosition();
    else if (IsTypedCharacter(key & 0xff) && key == (key & 0xff))
    {
        // Requiring the key to equal its low byte stops key codes above 0xff from typing their low
        // byte. Shift uppercases only a to z; other characters are typed as they come.
        char c = static_cast<char>(key & 0xff);
        if (shift && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        field->TypeCharacter(c);
    }
    return true;
}

void ACategorizedSaveScreen::End(int index)
{
    const std::string name = fNameEditText.Text();
    const std::string group = fCategoryEditText.Text();
    // The name is checked only for a store key. A refused name shows the message and keeps the
    // dialog up, with its callback and fields unchanged.
    if (index != kCancelIndex && !AEditableObjectNaming::IsValidName(name))
    {
        // Nothing is reported: the user corrects the name or cancels.
        AConfirmationScreen::Confirm(AEditableObjectNaming::kInvalidNameMessage, std::string(), "OK", nullptr, nullptr,
                                     nullptr);
        return;
    }
    // Cancel reports kInvalidFilesystem; a store key reports the location picked on the soft keys.
    const AFilesystem location = index == kCancelIndex ? AFilesystem::kInvalidFilesystem : SelectedLocation();
    Remove();
    fDone = true;
    // The callback and its data are copied and the members cleared before the call, and the texts
    // were copied above. The callback therefore gets nothing that lives in the dialog, which is
    // deleted right after it.
    Callback callback = fCallback;
    void* first = fCallbackData1;
    void* second = fCallbackData2;
    SetCallback(nullptr, nullptr, nullptr);
    if (callback != nullptr)
        callback(name, group, location, first, second);
    // Nothing may touch the dialog after End returns.
    delete this;
}
