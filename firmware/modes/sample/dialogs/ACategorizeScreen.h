#pragma once

#include "firmware/lcd/screens/AModalDialog.h"
#include "firmware/lcd/widgets/AScreenMultilineText.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/storage/AFileList.h"

#include <memory>
#include <string>

class AHardwareFile;

// Lets the user step through the categories of the sample files and pick one: data steps move
// to the next or previous category; F1 "New" ends with 0, F3 "Cancel" with 2, F4 "OK" with 3,
// each reporting the category shown. Other keys change nothing.
class ACategorizeScreen : public AModalDialog
{
public:
    typedef void (*Callback)(const std::string& category, int result, void* data1, void* data2);

    ACategorizeScreen();
    ~ACategorizeScreen() override;

    // Opens a new dialog on the file's category; true.
    static bool GetCategory(const std::string& message, const AHardwareFile& file, Callback callback, void* data1,
                            void* data2);

    void SetMessage(const std::string& message) { fMessage.SetText(message); }
    void SetCallback(Callback callback, void* data1, void* data2);
    void SetFile(const AHardwareFile& file);
    void SetCategory(const std::string& category) { fCategory.SetText(category); }
    const AScreenText& Category() const { return fCategory; }
    int Result() const { return fResult; }
    bool Done() const { return fDone; }

    void Display(ADisplay& display) override;
    bool HandleEventImpl(const AFirmwareEvent& event) override;

private:
    void End(int result);

    Callback fCallback = nullptr;
    void* fCallbackData1 = nullptr;
    void* fCallbackData2 = nullptr;
    int fResult = 2;
    bool fDone = false;
    AScreenRect fBox;
    AScreenMultilineText fMessage;
    AScreenText fCategory;
    std::unique_ptr<AFileList::AContext> fContext;
};
