#pragma once

// Stand-in modes and helpers for the tests of the firmware object and the mode framework.

#include "firmware/core/firmware/AFirmware.h"
#include "firmware/core/framework/AModeController.h"
#include "firmware/core/framework/AModeTitleScreen.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/lcd/screens/AScreenManager.h"

#include <set>
#include <string>
#include <vector>

namespace ModeTest
{
    // A mode that records what reaches it: the property slots it is asked to select, the data
    // it is given and the queued events its own handling saw. It takes cursor, data, soft-key
    // and bank events the way real modes do, and leaves at once.
    class RecordingMode : public AModeController
    {
    public:
        explicit RecordingMode(MajorMode mode = Pattern, AModeController* parent = nullptr,
                               const std::string& name = "mode")
            : AModeController(mode, parent), fName(name), fScreen(name)
        {
        }
        ~RecordingMode() override { AScreenManager::Installed()->PopScreen(&fScreen); }

        void Activate() override
        {
            AModeController::Activate();
            AScreenManager::Installed()->PushScreen(&fScreen, this);
        }
        bool HandleDeactivate(bool) override
        {
            AScreenManager::Installed()->PopScreen(&fScreen);
            ++fLeft;
            return true;
        }
        bool HandleEventImpl(const AFirmwareEvent& event) override
        {
            fEvents.push_back(event.Type());
            if (fDeclines.count(event.Type()) != 0)
                return false;
            switch (event.Type())
            {
                case Cursor:
                case CursorStep:
                    return HandleCursorEvents(event);
                case Data:
                case DataStep:
                    return HandleDataEvents(event);
                case FunctionButton:
                    fSoftKeys.push_back(event.IntValue());
                    return true;
                case ::BankUp:
                    BankUp();
                    return true;
                case ::BankDown:
                    BankDown();
                    return true;
                default:
                    return false;
            }
        }
        void UpdateImpl(ADisplay&) override { ++fDrawn; }
        bool SelectPagePropertyAtIndex(int index) override
        {
            fSelections.push_back(index);
            fSelected = index;
            return true;
        }
        int MinPropertyIndex() const override { return fMin; }
        int MaxPropertyIndex() const override { return fMax; }
        int SelectedPropertyIndex() const override { return fSelected; }
        bool SetSelectedProperty(const DataInfo* info, bool relative, bool rotation) override
        {
            fData.push_back({info->position, info->delta, relative, rotation});
            return fTakesData;
        }
        void ScaleDataStepEventInfo(DataInfo* info, uint32_t modifiers, uint32_t when, bool& relative) override
        {
            AModeController::ScaleDataStepEventInfo(info, modifiers, when, relative, fUnits, fValue, true);
        }

        struct DataSeen
        {
            float position;
            float delta;
            bool relative;
            bool rotation;
        };

        std::string fName;
        AModeTitleScreen fScreen;
        std::vector<FirmwareEventType> fEvents;
        std::set<FirmwareEventType> fDeclines;
        std::vector<int> fSelections;
        std::vector<int> fSoftKeys;
        std::vector<DataSeen> fData;
        int fSelected = 0;
        int fMin = 0;
        int fMax = 3;
        int fLeft = 0;
        int fDrawn = 0;
        bool fTakesData = true;
        AProperty::PropertyUnits fUnits = AProperty::kLevelUnits;
        float fValue = 0.0f;
    };

    inline AFirmware& Firmware()
    {
        return *AFirmware::getInstance();
    }

    inline AFirmwareEvent Event(FirmwareEventType type, const void* data = nullptr,
                                FirmwareEventModifiers modifiers = kNoModifiers)
    {
        return AFirmwareEvent(type, data, 0, nullptr, modifiers);
    }

    inline AFirmwareEvent EffectKey(const char* bus, FirmwareEventModifiers modifiers = kEditButtonPressed)
    {
        return Event(EffectMode, bus, modifiers);
    }

    // Dispatches what is queued, on this thread (no event thread may run).
    inline void Pump()
    {
        while (Firmware().PendingEventCount() > 0)
            Firmware().HandleNextEvent();
    }

    // Dispatches one event on this thread, then what it queued.
    inline void Dispatch(const AFirmwareEvent& event)
    {
        Firmware().DistributeEvent(event);
        Pump();
    }

    // The chain of mode kinds from the main mode up to the topmost mode.
    inline std::vector<AModeController::MajorMode> Chain()
    {
        std::vector<AModeController::MajorMode> chain;
        AModeController* topmost = Firmware().TopmostModeController();
        for (AModeController* mode = topmost; mode != nullptr; mode = mode->GetParentController())
            chain.insert(chain.begin(), mode->GetModeType());
        return chain;
    }

    // The title the LCD shows, when the top screen is a mode's plain screen.
    inline std::string LcdTitle()
    {
        if (const AModeTitleScreen* screen = dynamic_cast<AModeTitleScreen*>(Firmware().TopScreen()))
            return screen->Title();
        return "";
    }

    // Ends every mode and takes every leftover dialog off the stack; the tests' dialogs own
    // themselves, so they are deleted.
    inline void CloseEverything()
    {
        for (int guard = 0; guard < 64 && Firmware().FirstHandler() != nullptr; ++guard)
        {
            if (AModeController* topmost = Firmware().TopmostModeController())
            {
                if (!Firmware().DialogOnTop())
                {
                    topmost->GetEldestParentController()->Deactivate(true);
                    Pump();
                    continue;
                }
            }
            AModalDialog* dialog = dynamic_cast<AModalDialog*>(Firmware().FirstHandler());
            Firmware().PopTopmostScreen();
            delete dialog;
        }
        Pump();
    }
}
