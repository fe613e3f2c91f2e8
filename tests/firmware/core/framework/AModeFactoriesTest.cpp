/*
 * Tests the mode factory table, which keeps one factory function per mode kind. Set installs a
 * factory, Get reads it back, Has reports whether a kind has a usable one, and Make passes the
 * whole request to that factory and returns what it builds. MadeMode keeps a copy of the request
 * it was built from, so each field can be compared afterwards. ScopedFactory swaps one kind's
 * factory for the length of a test and restores the previous one on exit, leaving the table as the
 * firmware filled it.
 */
#include "firmware/core/framework/AModeFactories.h"

#include "base/files/AHardwareFile.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    // A controller that keeps the request it was made from.
    class MadeMode : public AModeController
    {
    public:
        // Passes the request's mode and parent to the base and keeps a copy of the whole request.
        explicit MadeMode(const AModeRequest& request)
            : AModeController(request.fMode, request.fParent), fRequest(request)
        {
        }
        // These overrides do nothing and exist only so the class can be built; the tests read only
        // the stored request.
        bool HandleDeactivate(bool) override { return true; }
        bool HandleEventImpl(const AFirmwareEvent&) override { return false; }
        void UpdateImpl(ADisplay&) override {}
        bool SelectPagePropertyAtIndex(int) override { return false; }
        int MinPropertyIndex() const override { return 0; }
        int SelectedPropertyIndex() const override { return 0; }
        bool SetSelectedProperty(const DataInfo*, bool, bool) override { return false; }

        AModeRequest fRequest;
    };

    // A factory that builds a MadeMode; the caller owns the result.
    AModeController* MakeMadeMode(const AModeRequest& request)
    {
        return new MadeMode(request);
    }

    // A factory that is registered yet builds nothing.
    AModeController* MakeNothing(const AModeRequest&)
    {
        return nullptr;
    }

    // Puts one kind's factory back as it was (the firmware fills the table for other tests).
    class ScopedFactory
    {
    public:
        // Saves the old factory before installing the new one, so the destructor can put it back.
        ScopedFactory(AModeController::MajorMode mode, AModeFactories::Factory factory)
            : fMode(mode), fSaved(AModeFactories::Get(mode))
        {
            AModeFactories::Set(mode, factory);
        }
        ~ScopedFactory() { AModeFactories::Set(fMode, fSaved); }

    private:
        AModeController::MajorMode fMode;
        AModeFactories::Factory fSaved;
    };
}

TEST(AModeFactories, TheFactoryGetsTheWholeRequest)
{
    // Routes Volume to MakeMadeMode for this test only.
    const ScopedFactory factory(AModeController::Volume, MakeMadeMode);
    AModeRequest patternRequest;
    patternRequest.fMode = AModeController::Pattern;
    MadeMode topmost(patternRequest);
    const AHardwareFile file;
    AModeRequest request;
    request.fMode = AModeController::Volume;
    request.fTopmost = &topmost;
    request.fFile = &file;
    request.fBusName = "Delay";
    // The unique_ptr deletes whatever Make returns.
    std::unique_ptr<AModeController> made(AModeFactories::Make(request));
    auto* mode = dynamic_cast<MadeMode*>(made.get());
    ASSERT_NE(nullptr, mode);
    EXPECT_EQ(AModeController::Volume, mode->GetModeType());
    EXPECT_EQ(&topmost, mode->fRequest.fTopmost);
    // The parent stays null because the request never sets one.
    EXPECT_EQ(nullptr, mode->fRequest.fParent);
    EXPECT_EQ(&file, mode->fRequest.fFile);
    EXPECT_EQ("Delay", mode->fRequest.fBusName);
}

// Make returns null in every case: no factory, a factory that returns null, or a mode outside
// 0..NoMode. Has is true only for a set factory within that range, so the MakeNothing case has a
// factory yet makes nothing.
TEST(AModeFactories, KindsWithoutAFactoryOrOutsideTheTableMakeNothing)
{
    struct Case
    {
        const char* what;
        AModeController::MajorMode mode;
        AModeFactories::Factory factory;
    };
    const Case cases[] = {
        {"removed", AModeController::Volume, nullptr},
        {"a factory that makes none", AModeController::Volume, MakeNothing},
        {"no mode", AModeController::NoMode, nullptr},
        {"past the table", static_cast<AModeController::MajorMode>(40), MakeMadeMode},
        {"negative", static_cast<AModeController::MajorMode>(-1), MakeMadeMode},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ScopedFactory factory(c.mode, c.factory);
        // For 40 and -1, Has stays false even though MakeMadeMode was handed to Set.
        EXPECT_EQ(c.factory != nullptr && c.mode >= 0 && c.mode <= AModeController::NoMode, AModeFactories::Has(c.mode));
        AModeRequest request;
        request.fMode = c.mode;
        std::unique_ptr<AModeController> made(AModeFactories::Make(request));
        EXPECT_EQ(nullptr, made);
    }
}
