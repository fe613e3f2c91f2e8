// No mode request is granted while a file name is being entered on the save screen, whoever
// asks; other dialogs hold only the mode keys.

#include "EditableObjectTestSupport.h"

#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/storage/ACategorizedSaveScreen.h"

using namespace EditableTest;

namespace
{
    void NameGiven(const std::string&, const std::string&, const AFilesystem&, void*, void*) {}

    AFirmwareEvent ModeKey(FirmwareEventType type)
    {
        return AFirmwareEvent(type, nullptr, 0, nullptr, kNoModifiers);
    }

    using Mode = AModeController::MajorMode;
}

class ModeRequestsAndTheSaveScreen : public EditableFixture
{
};

TEST_F(ModeRequestsAndTheSaveScreen, TheSaveScreenRefusesEveryRequest)
{
    Dispatch(ModeKey(PatternMode));
    ACategorizedSaveScreen::GetNewFileName(nullptr, AHardwareFile("patterns/FactoryDoc.tnpt", FactoryStore()),
                                           NameGiven, nullptr, nullptr, "Name your pattern");
    ASSERT_NE(nullptr, dynamic_cast<ACategorizedSaveScreen*>(Firmware().TopScreen()));
    // A restored child mode asks for itself directly, not through a key.
    EXPECT_FALSE(Firmware().SetMode(AModeController::System, true));
    EXPECT_FALSE(Firmware().SetMode(AModeController::Song, false));
    EXPECT_EQ(std::vector<Mode>({AModeController::Pattern}), Chain());
}

TEST_F(ModeRequestsAndTheSaveScreen, AnotherDialogHoldsTheKeysButNotARestoredChild)
{
    Dispatch(ModeKey(PatternMode));
    AConfirmationScreen::Confirm("Note", "", "OK", nullptr, nullptr, nullptr);
    EXPECT_FALSE(Firmware().HandleModeEvents(ModeKey(SystemMode)));
    EXPECT_TRUE(Firmware().SetMode(AModeController::System, true));
    EXPECT_EQ(std::vector<Mode>({AModeController::Pattern, AModeController::System}), Chain());
}
