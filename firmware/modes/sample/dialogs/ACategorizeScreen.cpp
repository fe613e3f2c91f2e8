/*
 * Modal dialog that shows a message and a sample category taken from the file manager's sample
 * name list. Data steps move through the categories. F1, F3, F4 or Exit end it: End removes the
 * dialog, calls the callback with the category shown and the result, then deletes the object.
 * Dialogs must therefore live on the heap, as GetCategory creates them.
 */
#include "firmware/modes/sample/dialogs/ACategorizeScreen.h"

#include "firmware/core/events/AFirmwareEvent.h"
#include "firmware/storage/AHardwareFileManager.h"

ACategorizeScreen::ACategorizeScreen()
    : fBox(ARect(5, 0, 490, 192), this, kDisplayColorBlack),
      fMessage(ARect(9, 8, 482, 176), "no message yet", kJustifyTopLeft, &fBox),
      fCategory(ARect(9, 174, 484, 48), "no name", kJustifyHorizontallyCentred, &fBox)
{
    fBox.Frame(true, 3);
    fCategory.SetErase(true);
    SetFButtonLabel("New", kFButton1);
    SetFButtonLabel("", kFButton2);
    SetFButtonLabel("Cancel", kFButton3);
    SetFButtonLabel("OK", kFButton4);
    // The context is owned here. Without a file manager or list, the category keeps its "no name"
    // text and data steps change nothing.
    if (AHardwareFileManager* files = AHardwareFileManager::Installed())
        fContext.reset(files->SampleNameList());
    if (fContext)
    {
        // With every category allowed, stepping runs through all of them.
        fContext->FilterByCategory(AFileList::AContext::kAllCategories);
        fCategory.SetText(fContext->Category());
    }
}

ACategorizeScreen::~ACategorizeScreen() = default;

bool ACategorizeScreen::GetCategory(const std::string& message, const AHardwareFile& file, Callback callback,
                                    void* data1, void* data2)
{
    ACategorizeScreen* screen = new ACategorizeScreen();
    screen->SetMessage(message);
    screen->SetFile(file);
    screen->SetCallback(callback, data1, data2);
    screen->Show();
    return true;
}

void ACategorizeScreen::SetCallback(Callback callback, void* data1, void* data2)
{
    fCallback = callback;
    fCallbackData1 = data1;
    fCallbackData2 = data2;
}

void ACategorizeScreen::SetFile(const AHardwareFile& file)
{
    if (!fContext)
        return;
    // Selecting the file moves the context to its entry, so the dialog opens on that file's
    // category.
    fContext->Select(file);
    fCategory.SetText(fContext->Category());
}

void ACategorizeScreen::Display(ADisplay& display)
{
    // The frame is drawn first, then the box, message and category on top of it.
    PreDraw(display);
    PostDraw(display);
    fBox.Draw(display);
    fMessage.Draw(display);
    fCategory.Draw(display);
}

bool ACategorizeScreen::HandleEventImpl(const AFirmwareEvent& event)
{
    switch (event.Type())
    {
        case FunctionButton:
        {
            // Only the keys that carry a label end the dialog; the page arrows do not.
            const int key = event.IntValue();
            // The result passed on is the key index itself; F2 and other keys are consumed without
            // effect.
            if (key == kFButton1 || key == kFButton3 || key == kFButton4)
                End(key);
            return true;
        }
        case Cursor:
            // The cursor event's data is a heap float that this handler frees unread.
            delete static_cast<float*>(event.Data());
            return true;
        case CursorStep:
            return true;
        case Data:
        case DataStep:
        {
            const DataInfo* info = static_cast<const DataInfo*>(event.Data());
            // Missing data or a zero delta counts as up. The info is freed whether or not a
            // context exists.
            const bool up = info == nullptr || info->delta >= 0.0f;
            delete info;
            if (fContext)
            {
                if (up)
                    fContext->NextCategory(1);
                else
                    fContext->PreviousCategory(1);
                fCategory.SetText(fContext->Category());
            }
            return true;
        }
        case Exit:
            // Exit ends the dialog as Cancel.
            End(kFButton3);
            return true;
        default:
            return false;
    }
}

void ACategorizeScreen::End(int result)
{
    fResult = result;
    Remove();
    fDone = true;
    // The category is copied before the callback, so the callback gets the text as shown. After
    // delete this, nothing may touch the dialog.
    const std::string category = fCategory.Text();
    if (fCallback != nullptr)
        fCallback(category, fResult, fCallbackData1, fCallbackData2);
    delete this;
}
