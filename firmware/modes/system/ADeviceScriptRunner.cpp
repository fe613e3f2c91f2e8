/*
 * Keeps the current runner in an atomic pointer for Use and Current; while none is set, a
 * function-local static do-nothing runner answers.
 */
#include "firmware/modes/system/ADeviceScriptRunner.h"

#include <atomic>

namespace
{
    std::atomic<ADeviceScriptRunner*> gRunner{nullptr};
}

ADeviceScriptRunner::~ADeviceScriptRunner() = default;

void ADeviceScriptRunner::Run(const std::string&)
{
}

ADeviceScriptRunner& ADeviceScriptRunner::Current()
{
    static ADeviceScriptRunner quiet;
    ADeviceScriptRunner* runner = gRunner.load();
    return runner != nullptr ? *runner : quiet;
}

void ADeviceScriptRunner::Use(ADeviceScriptRunner* runner)
{
    gRunner.store(runner);
}
