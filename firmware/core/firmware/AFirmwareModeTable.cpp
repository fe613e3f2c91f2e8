/*
 * Registers one factory function per major mode in AModeFactories; each factory turns an
 * AModeRequest into a new controller of the matching class. Requests come from the firmware's mode
 * switching. For ordinary modes it sets fMode and fTopmost, and for effect buses it also sets
 * fFile and fBusName. Some modes share a factory and are told apart by fMode, and a factory may
 * return null when the mode it needs underneath is absent.
 */
#include "firmware/core/firmware/AFirmwareModeTable.h"

#include "firmware/core/framework/AModeFactories.h"
#include "firmware/modes/effects/AEffectsModeController.h"
#include "firmware/modes/kit/mode/AKitModeController.h"
#include "firmware/modes/pattern/AMixxModeController.h"
#include "firmware/modes/pattern/APatternModeController.h"
#include "firmware/modes/sample/ASampleModeController.h"
#include "firmware/modes/song/ASongModeController.h"
#include "firmware/modes/system/AExportModeController.h"
#include "firmware/modes/system/ASystemModeController.h"
#include "firmware/modes/system/AVolumeModeController.h"
#include "firmware/core/framework/ABrowseModeController.h"

namespace
{
    AModeController* MakeSong(const AModeRequest& request)
    {
        return new ASongModeController(request.fParent);
    }

    AModeController* MakePattern(const AModeRequest& request)
    {
        return new APatternModeController(request.fFile, request.fParent);
    }

    // Mixx mode mixes the pattern of the pattern mode under it.
    AModeController* MakeMixx(const AModeRequest& request)
    {
        // The cast yields null when the topmost mode is absent or is not a pattern mode, and that
        // null is what the Mixx controller receives.
        return new AMixxModeController(dynamic_cast<APatternModeController*>(request.fTopmost));
    }

    AModeController* MakeKit(const AModeRequest& request)
    {
        // Kit and Instrument share this factory; the first argument is true only for an Instrument
        // request.
        return new AKitModeController(request.fMode == AModeController::Instrument, request.fFile, request.fParent);
    }

    AModeController* MakeSample(const AModeRequest& request)
    {
        return new ASampleModeController(request.fFile, request.fParent);
    }

    // Export mode exports the mode it opens over; there is none without one.
    AModeController* MakeExport(const AModeRequest& request)
    {
        AModeController* exported = request.fTopmost;
        // A null result reaches the firmware's SetMode, which restores the mode LED and throws
        // AAllocationException.
        return exported != nullptr ? new AExportModeController(exported->GetModeType(), exported) : nullptr;
    }

    AModeController* MakeSystem(const AModeRequest& request)
    {
        // The mode passed is always System, whatever fMode the request carries.
        return new ASystemModeController(AModeController::System, request.fParent);
    }

    AModeController* MakeBrowser(const AModeRequest& request)
    {
        // Browser and SampleBrowser both come here, and fMode is passed on as given, which is what
        // separates the two.
        return new ABrowseModeController(request.fTopmost, request.fMode);
    }

    AModeController* MakeVolume(const AModeRequest& request)
    {
        return new AVolumeModeController(request.fTopmost);
    }

    // An effect mode starts on the bus's remembered preset file.
    AModeController* MakeEffects(const AModeRequest& request)
    {
        auto* controller = new AEffectsModeController(request.fMode, request.fParent);
        // A request without fFile gives the bus a default-constructed AHardwareFile.
        controller->SetEffectPreset(request.fBusName, request.fFile != nullptr ? *request.fFile : AHardwareFile());
        return controller;
    }
}

void AFirmwareModeTable::Fill()
{
    // Fifteen modes are registered: eleven here and the four effect buses in the loop below, which
    // all share MakeEffects.
    AModeFactories::Set(AModeController::Song, MakeSong);
    AModeFactories::Set(AModeController::Pattern, MakePattern);
    AModeFactories::Set(AModeController::Mixx, MakeMixx);
    AModeFactories::Set(AModeController::Kit, MakeKit);
    AModeFactories::Set(AModeController::Instrument, MakeKit);
    AModeFactories::Set(AModeController::Sample, MakeSample);
    AModeFactories::Set(AModeController::Export, MakeExport);
    AModeFactories::Set(AModeController::System, MakeSystem);
    AModeFactories::Set(AModeController::Browser, MakeBrowser);
    AModeFactories::Set(AModeController::SampleBrowser, MakeBrowser);
    AModeFactories::Set(AModeController::Volume, MakeVolume);
    for (AModeController::MajorMode bus : {AModeController::DelayBus, AModeController::ReverbBus,
                                           AModeController::FreakBus, AModeController::CompEqBus})
        AModeFactories::Set(bus, MakeEffects);
}
