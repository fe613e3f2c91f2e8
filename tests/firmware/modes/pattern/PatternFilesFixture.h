#pragma once

// A user store in a temporary folder beside the staged factory store, with system settings
// installed, for tests that write and read pattern files.

#include "TempHome.h"

#include "engine/core/facade/Core.h"
#include "engine/model/InstrumentList.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "platform/PlatformPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

class PatternFilesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Core::DisablePluginMode();
        Platform::SetProgramFolder(TANDOR_STAGE_PROGRAM_FOLDER);
        fManager = std::make_unique<AHardwareFileManager>();
        fManager->SetUserDataPath(fRoot / "user");
        ASystemSettings::Install(&fSettings);
    }
    void TearDown() override
    {
        ASystemSettings::Install(nullptr);
        fManager.reset();
        Platform::SetProgramFolder(std::string());
    }

    AHardwareFile FactoryFile(const std::string& path) const
    {
        return AHardwareFile(path, fManager->GetApplicationDataFilesystem());
    }
    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // An empty kit named after the file (the caller owns it).
    static ADrumkit* NewKit(const AHardwareFile& file)
    {
        ADrumkit* kit = new ADrumkit();
        kit->setInstrumentList(new D2Urod::InstrumentList());
        kit->setName(file);
        return kit;
    }

    TestSupport::TempFolder fRoot;
    std::unique_ptr<AHardwareFileManager> fManager;
    ASystemSettings fSettings;
};
