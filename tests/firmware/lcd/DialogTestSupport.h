#pragma once

// The fixture of the dialog tests: dialogs show themselves on the firmware's one screen stack,
// over a mode screen whose handler records what reaches it.

#include <gtest/gtest.h>

#include <vector>

#include "ScreenTestSupport.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/lcd/screens/AScreenManager.h"

namespace ScreenTest
{
    inline AScreenManager& FirmwareStack()
    {
        return *AFirmware::getInstance();
    }

    // What one answer of a confirmation, choice or progress screen reported.
    struct Answer
    {
        int fCalls = 0;
        int fValue = -100;
        void* fFirst = nullptr;
        void* fSecond = nullptr;
    };

    inline void RecordBool(bool ok, void* answer, void* second)
    {
        Answer* a = static_cast<Answer*>(answer);
        ++a->fCalls;
        a->fValue = ok ? 1 : 0;
        a->fFirst = answer;
        a->fSecond = second;
    }

    inline void RecordInt(int choice, void* answer, void* second)
    {
        Answer* a = static_cast<Answer*>(answer);
        ++a->fCalls;
        a->fValue = choice;
        a->fFirst = answer;
        a->fSecond = second;
    }

    class DialogTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_EQ(FirmwareStack().ScreenCount(), 0);
            FirmwareStack().PushScreen(&modeScreen, &mode);
        }

        void TearDown() override
        {
            // Dialogs a test left open are popped (and leaked: they own themselves).
            while (FirmwareStack().PopTopmostScreen())
            {
            }
        }

        // What the firmware thread's walk does with a queued event.
        bool Post(FirmwareEventType type, intptr_t data = 0)
        {
            return FirmwareStack().OfferEvent(Event(type, data));
        }

        AScreen* Top() { return FirmwareStack().TopScreen(); }

        TestScreen modeScreen;
        RecordingHandler mode{true};
    };
}
