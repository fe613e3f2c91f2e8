#include "TempHome.h"
#include "desktop/shell/app/AFirmwareLink.h"
#include "desktop/shell/panel/ATandorBackground.h"
#include "desktop/shell/panel/ATandorView.h"
#include "desktop/shell/panel/ASimLCD.h"
#include "desktop/shell/app/ATandorWindow.h"
#include "firmware/core/firmware/AFirmware.h"
#include "platform/PlatformPaths.h"

#include "ToolkitErrors.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>

// The program's own start-up, as the application runs it: the firmware comes up, the window
// opens with the panel and the LCD shows the initial mode; a picture of it goes into the build
// folder.
TEST(ProgramStart, TheWindowOpensInTheInitialModeAndQuitsCleanly)
{
    TestSupport::KeepXErrorsFromEndingTheProcess();
    juce::ScopedJuceInitialiser_GUI gui;
    TestSupport::TempHome home;
    setenv("TANDOR_NO_UPDATE_CHECK", "1", 1);
    namespace fs = std::filesystem;
    fs::create_directories(home / "program/bin");
    fs::create_directories(home / "program/share/tandor");
    fs::create_symlink(TANDOR_TEST_STAGE_DIR "/share/tandor/data", home / "program/share/tandor/data");
    Platform::SetProgramFolder(home / "program/bin");
    ATandorBackground::ResetPlazmInfo();

    AFirmwareLink::Initialize();
    {
        ATandorWindow window;
        window.setBounds(100, 100, 1030, 770);
        window.setVisible(true);
        for (int i = 0; i < 300 && AFirmwareLink::Mode() == 16; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        EXPECT_EQ(1, AFirmwareLink::Mode()); // pattern mode when nothing is saved
        juce::MessageManager::getInstance()->runDispatchLoopUntil(500);

        // The LCD shows what the firmware draws: not only its plain background.
        ATandorView* view = window.View();
        ASSERT_NE(nullptr, view);
        const juce::Image lcd = view->Lcd()->createComponentSnapshot(view->Lcd()->getLocalBounds());
        bool drawn = false;
        for (int y = 0; y < lcd.getHeight() && !drawn; y += 3)
            for (int x = 0; x < lcd.getWidth() && !drawn; x += 3)
                drawn = lcd.getPixelAt(x, y).getARGB() != 0xfffbfbfc;
        EXPECT_TRUE(drawn);

        const juce::Image shot = window.createComponentSnapshot(window.getLocalBounds());
        const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile("tandor-startup.png");
        out.deleteFile();
        juce::FileOutputStream stream(out);
        EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(shot, stream));

        // Quitting: the modes leave and the event thread ends; nothing hangs.
        AFirmwareLink::Shutdown();
        for (int i = 0; i < 300 && AFirmware::getInstance()->EventThreadRunning(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        EXPECT_FALSE(AFirmware::getInstance()->EventThreadRunning());
    }
    AFirmwareLink::CleanUp();
    EXPECT_EQ(nullptr, AFirmware::LedManagerSingleton());
    ATandorBackground::ResetPlazmInfo();
    Platform::SetProgramFolder("");
}
