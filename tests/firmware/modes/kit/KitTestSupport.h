#pragma once

#include "TempHome.h"

#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/model/InstrumentList.h"
#include "engine/samples/Sample.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AFloatMessage.h"
#include "base/messages/AListener.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "base/files/ASampleFile.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "platform/PlatformPaths.h"

#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace KitTest
{
    // A factory store and a user store in a temporary folder, registered with a file manager,
    // and small WAV files made on demand. Each fixture writes its samples below a folder of
    // its own, so no two fixtures ever name the same sample file.
    class Stores
    {
    public:
        // With a program folder, the factory store is the one beside it (the staged store of
        // the build); without, an empty one in the temporary folder.
        explicit Stores(const std::string& programFolder = std::string())
        {
            static std::atomic<int> sCounter{0};
            fPrefix = "samples/run" + std::to_string(++sCounter) + "/";
            Platform::SetProgramFolder(programFolder.empty() ? fRoot / "bin" : programFolder);
            if (programFolder.empty())
            {
                std::filesystem::create_directories(Platform::FactoryDataFolder() + "/drumkits");
                std::filesystem::create_directories(Platform::FactoryDataFolder() + "/samples");
            }
            fManager.reset(new AHardwareFileManager());
            fManager->SetUserDataPath(fRoot / "user");
        }

        ~Stores()
        {
            fManager.reset();
            Platform::SetProgramFolder(std::string());
        }

        AFilesystem Factory() const { return fManager->GetApplicationDataFilesystem(); }
        AFilesystem User() const { return fManager->GetUserFilesystem(); }
        AHardwareFileManager& Manager() { return *fManager; }
        const std::string& Root() const { return fRoot.Path(); }

        // A user-store kit file reference.
        AHardwareFile UserKit(const std::string& name) const { return AHardwareFile("drumkits/" + name, User()); }

        // Writes a mono 16-bit WAV of `frames` frames (a ramp, so files differ) and returns its
        // reference; `store` defaults to the user store.
        AHardwareFile Wav(const std::string& name, int frames, const AFilesystem* store = nullptr)
        {
            const AHardwareFile file(fPrefix + name, store != nullptr ? *store : User());
            std::filesystem::create_directories(std::filesystem::path(file.GetAbsolutePath()).parent_path());
            SF_INFO info = {};
            info.samplerate = 44100;
            info.channels = 1;
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
            SNDFILE* sound = sf_open(file.GetAbsolutePath().c_str(), SFM_WRITE, &info);
            EXPECT_NE(sound, nullptr) << file.GetAbsolutePath();
            if (sound == nullptr)
                return file;
            std::vector<short> data(static_cast<size_t>(frames));
            for (int i = 0; i < frames; ++i)
                data[static_cast<size_t>(i)] = static_cast<short>((i * 7) % 20000);
            sf_write_short(sound, data.data(), frames);
            sf_close(sound);
            return file;
        }

        // The sample of a WAV made with Wav.
        boost::shared_ptr<D2Urod::Sample> Load(const AHardwareFile& file)
        {
            return boost::shared_ptr<D2Urod::Sample>(D2Urod::Sample::load(ASampleFile(file)));
        }

    private:
        TestSupport::TempHome fHome;
        TestSupport::TempFolder fRoot;
        std::string fPrefix;
        std::unique_ptr<AHardwareFileManager> fManager;
    };

    // Releases a kit's reference when the test ends.
    struct KitRef
    {
        explicit KitRef(ADrumkit* kit = nullptr) : fKit(kit) {}
        ~KitRef()
        {
            if (fKit != nullptr)
                fKit->ReleaseRef();
        }
        KitRef(const KitRef&) = delete;
        KitRef& operator=(const KitRef&) = delete;
        ADrumkit* operator->() const { return fKit; }
        ADrumkit* get() const { return fKit; }
        explicit operator bool() const { return fKit != nullptr; }
        void reset(ADrumkit* kit)
        {
            if (fKit != nullptr)
                fKit->ReleaseRef();
            fKit = kit;
        }
        ADrumkit* fKit;
    };

    // A kit with an empty instrument list.
    inline ADrumkit* EmptyKit()
    {
        ADrumkit* kit = new ADrumkit();
        kit->setInstrumentList(new D2Urod::InstrumentList());
        return kit;
    }

    // Puts a layer on the sample into slot `slot` of the note's instrument (made when missing).
    inline boost::shared_ptr<D2Urod::InstrumentLayer> AddLayer(ADrumkit& kit, int note, int slot,
                                                               const boost::shared_ptr<D2Urod::Sample>& sample)
    {
        boost::shared_ptr<D2Urod::Instrument> instrument = kit.InstrumentForNote(note, true);
        boost::shared_ptr<D2Urod::InstrumentLayer> layer(new D2Urod::InstrumentLayer(sample));
        if (sample)
            layer->set_sample(sample);
        instrument->set_layer(layer, static_cast<unsigned>(slot));
        return layer;
    }

    // Collects the progress values broadcast under one id.
    class ProgressRecorder : public AListener
    {
    public:
        explicit ProgressRecorder(BroadcastMessageId id) { ABroadcaster::AddListenerForMessage(id, this); }
        void ListenerMessage(const AListener::MessageInfo& info) override
        {
            AFloatMessage message;
            if (info.fEnvelope.GetMessage(message))
                fValues.push_back(message.FloatValue());
        }
        std::vector<float> fValues;
    };
}
