#pragma once

// Shared by the pattern screens' tests: the image manager the screens' icons come from, pixel
// checks on an off-screen display, and pictures of the screens written beside the test program.

#include "firmware/core/firmware/AFirmware.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/display/AImageManager.h"
#include "firmware/lcd/display/ARect.h"
#include "firmware/lcd/screens/AScreen.h"
#include "firmware/lcd/screens/AScreenManager.h"
#include "ScopedInstall.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline std::ostream& operator<<(std::ostream& stream, const ARect& rect)
{
    return stream << "(" << rect.Left() << ", " << rect.Top() << ", " << rect.Width() << ", " << rect.Height() << ")";
}

namespace PatternScreenTest
{
    class WithImages : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (AImageManager::Installed() == nullptr)
            {
                fImages.reset(new AImageManager());
                AImageManager::Install(fImages.get());
            }
        }
        void TearDown() override
        {
            if (fImages)
            {
                AImageManager::Install(nullptr);
                fImages.reset();
            }
        }
        std::unique_ptr<AImageManager> fImages;
        // The screens draw under the screen stack's lock: a stack of their own stands in.
        AScreenManager fStack;
        ScopedInstall<AScreenManager> fInstalledStack{&fStack};
    };

    inline juce::Colour PaletteColour(DisplayColors color)
    {
        ADisplay scratch(ASize(1, 1));
        scratch.SetColor(color);
        scratch.FillRect(ARect(0, 0, 1, 1));
        return scratch.Buffer().getPixelAt(0, 0);
    }

    inline bool IsColour(ADisplay& display, int x, int y, DisplayColors color)
    {
        return display.Buffer().getPixelAt(x, y) == PaletteColour(color);
    }

    // Number of pixels of the rectangle that have the colour.
    inline int CountOf(ADisplay& display, const ARect& r, DisplayColors color)
    {
        const juce::Colour expected = PaletteColour(color);
        int n = 0;
        for (int y = r.Top(); y < r.Bottom(); ++y)
            for (int x = r.Left(); x < r.Right(); ++x)
                n += display.Buffer().getPixelAt(x, y) == expected ? 1 : 0;
        return n;
    }

    // Writes the display as a PNG beside the test program and checks it reads back.
    inline void WritePicture(ADisplay& display, const char* name)
    {
        const juce::File picture = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                                       .getParentDirectory()
                                       .getChildFile(name);
        picture.deleteFile();
        {
            juce::FileOutputStream stream(picture);
            ASSERT_TRUE(stream.openedOk());
            juce::PNGImageFormat png;
            ASSERT_TRUE(png.writeImageToStream(display.Buffer(), stream));
        }
        const juce::Image read = juce::ImageFileFormat::loadFrom(picture);
        ASSERT_TRUE(read.isValid());
        EXPECT_EQ(500, read.getWidth());
        EXPECT_EQ(240, read.getHeight());
    }

    inline bool FButtonSelected(const AScreen& screen, int index)
    {
        return screen.FButton(static_cast<AScreen::FButtonIndex>(index))->Selected();
    }

    inline int SelectedFButtons(const AScreen& screen)
    {
        int n = 0;
        for (int i = 0; i < 4; ++i)
            n += FButtonSelected(screen, i) ? 1 : 0;
        return n;
    }
}
