#pragma once

// Kit mode driven through the firmware on the test thread: the staged factory store, a user
// store in a temporary home, kit mode started by the firmware with its real screens, and the
// engine on the host-driven driver (plug-in mode), so the notes the facade hands the sampler
// stay there until the test renders them. Dialogs are answered by dispatching their keys.

#include "LockedFolders.h"
#include "TempHome.h"

#include "engine/core/engine/AudioEngine.h"
#include "engine/core/facade/Core.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/model/InstrumentList.h"
#include "engine/samples/Sample.h"
#include "engine/sampler/Sampler.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/display/AImageManager.h"
#include "firmware/lcd/screens/AModalDialog.h"
#include "firmware/midi/AMidiInput.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/kit/mode/AKitModeController.h"
#include "firmware/modes/kit/properties/KitPropertyHandlers.h"
#include "firmware/storage/ACategorizedSaveScreen.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "platform/PlatformPaths.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <sndfile.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace KitModeTest
{
    inline AFirmware& Firmware()
    {
        return *AFirmware::getInstance();
    }

    inline void Pump()
    {
        while (Firmware().PendingEventCount() > 0)
            Firmware().HandleNextEvent();
    }

    inline void Dispatch(const AFirmwareEvent& event)
    {
        Firmware().DistributeEvent(event);
        Pump();
    }

    inline void CloseEverything()
    {
        for (int guard = 0; guard < 64 && Firmware().FirstHandler() != nullptr; ++guard)
        {
            AModeController* topmost = Firmware().TopmostModeController();
            if (topmost != nullptr && !Firmware().DialogOnTop())
            {
                topmost->GetEldestParentController()->Deactivate(true);
                Pump();
                continue;
            }
            AModalDialog* dialog = dynamic_cast<AModalDialog*>(Firmware().FirstHandler());
            Firmware().PopTopmostScreen();
            delete dialog;
        }
        Pump();
    }

    inline D2Urod::Sampler* TheSampler()
    {
        Core::GetEngine();
        return D2Urod::AudioEngine::get_instance()->get_sampler();
    }

    class KitModeFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_EQ(0, Firmware().ScreenCount());
            Platform::SetProgramFolder(TANDOR_STAGE_PROGRAM_FOLDER);
            fManager.reset(new AHardwareFileManager());
            fManager->Initialize();
            AHardwareFileManager::Install(fManager.get());
            if (AImageManager::Installed() == nullptr)
            {
                fImages.reset(new AImageManager());
                AImageManager::Install(fImages.get());
            }
            TheSampler()->stop_playing_all_notes();

            // A writable copy of a factory kit on the user store.
            fUserKit = AHardwareFile("drumkits/Test.tndk", User());
            ADrumkit* kit = ADrumkit::load(FactoryKit(), kMsgKitLoadProgress, nullptr, nullptr, nullptr);
            ASSERT_NE(nullptr, kit);
            kit->setName(fUserKit);
            kit->setWritable(true);
            ASSERT_TRUE(kit->SaveKit());
            kit->ReleaseRef();
        }

        void TearDown() override
        {
            CloseEverything();
            TheSampler()->stop_playing_all_notes();
            // Kit mode sets the shared sample-point handlers to the sample it shows.
            sStartPointHandler.SetRange(0, 23000);
            sEndPointHandler.SetRange(0, 23000);
            fLocked.UnlockAll();
            AHardwareFileManager::Install(nullptr);
            if (fImages)
            {
                AImageManager::Install(nullptr);
                fImages.reset();
            }
            fManager.reset();
            Platform::SetProgramFolder("");
        }

        AFilesystem User() const { return fManager->GetUserFilesystem(); }
        AFilesystem Factory() const { return fManager->GetApplicationDataFilesystem(); }
        AHardwareFile FactoryKit() const { return AHardwareFile("drumkits/Acoustic Studio.tndk", Factory()); }
        std::string UserPath(const std::string& relative) const { return AHardwareFile(relative, User()).GetAbsolutePathWithoutCreating(); }

        // Kit mode as the main mode, started by the firmware, on the user store's test kit.
        AKitModeController* StartKitMode(bool instrument = false)
        {
            EXPECT_TRUE(Firmware().SetMode(instrument ? AModeController::Instrument : AModeController::Kit, false));
            Pump();
            AKitModeController* mode = dynamic_cast<AKitModeController*>(Firmware().TopmostModeController());
            EXPECT_NE(nullptr, mode);
            if (mode != nullptr && !instrument)
            {
                EXPECT_TRUE(mode->SelectKitPath(fUserKit));
                Pump();
                EXPECT_EQ(fUserKit, mode->Kit()->GetFile());
            }
            return mode;
        }

        AKitModeController* Mode() const
        {
            return dynamic_cast<AKitModeController*>(Firmware().TopmostModeController());
        }

        // ---- Input ----
        void Post(FirmwareEventType type, intptr_t data = 0, FirmwareEventModifiers modifiers = kNoModifiers)
        {
            Dispatch(AFirmwareEvent(type, AFirmwareEvent::IntData(data), 0, nullptr, modifiers));
        }
        void SoftKey(int index) { Post(FunctionButton, index); }
        void Yes() { SoftKey(3); }
        void No() { SoftKey(2); }
        void Step(float delta, FirmwareEventModifiers modifiers = kNoModifiers)
        {
            Dispatch(AFirmwareEvent(DataStep, new DataInfo(0.0f, delta), 0, nullptr, modifiers));
        }
        // A cursor step carries its +1 or -1 in the event itself, nothing on the heap.
        void Cursor(int delta) { Post(CursorStep, delta); }
        void Click(int32_t identifier) { Post(MouseDown, identifier); }
        void Key(int code) { Post(KeyPress, code); }
        // A panel pad: offered on the realtime path, then queued, as the panel does.
        void Pad(int pad, int velocity)
        {
            const uint16_t p = static_cast<uint16_t>(pad);
            const uint16_t v = static_cast<uint16_t>(velocity);
            const FirmwareEventType type = velocity > 0 ? PadPress : PadRelease;
            Firmware().HandleRealtimeEvent(AFirmwareEvent(type, new PadInfo{p, v}, 0, nullptr, kNoModifiers));
            Dispatch(AFirmwareEvent(type, new PadInfo{p, v}, 0, nullptr, kNoModifiers));
        }
        void MidiPitchWheel(int value)
        {
            AMidiInput::MidiEventData* data = new AMidiInput::MidiEventData();
            data->status = 0xE0;
            data->data1 = static_cast<uint32_t>(value & 0x7F);
            data->data2 = static_cast<uint32_t>((value >> 7) & 0x7F);
            Firmware().HandleRealtimeEvent(AFirmwareEvent(PitchWheel, data, 0, nullptr, kNoModifiers));
        }
        // Replaces the name on the save-name screen.
        void TypeName(const std::string& name)
        {
            Key(juce::KeyPress::homeKey);
            for (int i = 0; i < ACategorizedSaveScreen::kMaxNameLength; ++i)
                Key(juce::KeyPress::deleteKey);
            for (char c : name)
                Key(static_cast<unsigned char>(c));
        }

        // ---- What the LCD shows ----
        template <class T>
        T* Top() const
        {
            return dynamic_cast<T*>(Firmware().TopScreen());
        }
        std::string TopMessage() const
        {
            const AConfirmationScreen* confirmation = Top<AConfirmationScreen>();
            return confirmation != nullptr ? confirmation->Message() : std::string();
        }
        // Answers the notices on top with OK until kit mode's screen shows again.
        void DismissNotices()
        {
            for (int guard = 0; guard < 8 && Top<AConfirmationScreen>() != nullptr; ++guard)
                Yes();
        }
        void Draw()
        {
            AScreenManager::ScopedLock lock(Firmware());
            if (AScreen* screen = Firmware().TopScreen())
                screen->Display(fDisplay);
        }

        // ---- Samples and the sampler ----
        // A mono 16-bit WAV on the user store with a ramp of `frames` frames.
        AHardwareFile Wav(const std::string& relative, int frames)
        {
            const AHardwareFile file(relative, User());
            const std::string path = file.GetAbsolutePath();
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            SF_INFO info = {};
            info.samplerate = 44100;
            info.channels = 1;
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
            SNDFILE* sound = sf_open(path.c_str(), SFM_WRITE, &info);
            EXPECT_NE(nullptr, sound) << path;
            if (sound == nullptr)
                return file;
            std::vector<short> data(static_cast<size_t>(frames));
            for (int i = 0; i < frames; ++i)
                data[static_cast<size_t>(i)] = static_cast<short>(1000 + (i * 13) % 20000);
            sf_write_short(sound, data.data(), frames);
            sf_close(sound);
            return file;
        }
        // Writes a copy of the test kit as drumkits/<name>.tndk whose pads, from pad 0 on, name
        // `samples` on their first layer (none loaded: the file is written as a kit names them).
        AHardwareFile KitNaming(const std::string& name, const std::vector<AHardwareFile>& samples)
        {
            const AHardwareFile file("drumkits/" + name + ".tndk", User());
            ADrumkit* kit = ADrumkit::load(fUserKit, kMsgKitLoadProgress, nullptr, nullptr, nullptr);
            EXPECT_NE(nullptr, kit);
            if (kit == nullptr)
                return file;
            for (size_t pad = 0; pad < samples.size(); ++pad)
            {
                const boost::shared_ptr<D2Urod::Instrument> instrument = kit->InstrumentForNote(static_cast<int>(pad), true);
                boost::shared_ptr<D2Urod::InstrumentLayer> layer = instrument->get_layer(0);
                if (!layer)
                {
                    layer.reset(new D2Urod::InstrumentLayer(boost::shared_ptr<D2Urod::Sample>()));
                    instrument->set_layer(layer, 0);
                }
                layer->get_sample().reset();
                layer->setFile(samples[pad]);
            }
            kit->setName(file);
            EXPECT_TRUE(kit->SaveKit());
            kit->ReleaseRef();
            return file;
        }
        // The ways a sample file is spoiled: a WAV made by Wav() with one field of its header
        // changed, or more bytes put in, or no WAV at all.
        enum class WavDamage
        {
            NotAWav,
            NoFrames,
            NoChannels,
            ManyChannels,      // 65,535
            NoRate,
            HugeRate,          // 4 G
            NoBits,
            HugeFormatChunk,
            GarbageExtensible, // an extensible format whose sub-format is no format at all
            ThousandsOfChunks,
        };
        AHardwareFile DamagedWav(const std::string& relative, WavDamage damage)
        {
            const AHardwareFile file = Wav(relative, damage == WavDamage::NoFrames ? 0 : 400);
            const std::string path = file.GetAbsolutePath();
            std::string bytes = TestSupport::ReadTextFile(path);
            const size_t format = bytes.find("fmt ");
            const size_t data = bytes.find("data");
            EXPECT_TRUE(format != std::string::npos && data != std::string::npos) << path;
            if (format == std::string::npos || data == std::string::npos)
                return file;
            const auto put = [&bytes](size_t at, uint32_t value, int size) {
                for (int i = 0; i < size; ++i)
                    bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
            };
            switch (damage)
            {
                case WavDamage::NotAWav:
                    bytes = "These are not the sounds you are looking for.\n";
                    break;
                case WavDamage::NoFrames:
                    break;
                case WavDamage::NoChannels:
                    put(format + 10, 0, 2);
                    break;
                case WavDamage::ManyChannels:
                    put(format + 10, 65535, 2);
                    break;
                case WavDamage::NoRate:
                    put(format + 12, 0, 4);
                    break;
                case WavDamage::HugeRate:
                    put(format + 12, 0xFFFFFFFFu, 4);
                    break;
                case WavDamage::NoBits:
                    put(format + 22, 0, 2);
                    break;
                case WavDamage::HugeFormatChunk:
                    put(format + 4, 0xFFFFFFF0u, 4);
                    break;
                case WavDamage::GarbageExtensible:
                    put(format + 4, 40, 4);
                    put(format + 8, 0xFFFE, 2);
                    // Extension size, valid bits, channel mask, then a sub-format of noise.
                    bytes.insert(format + 24, std::string("\x16\x00\x10\x00\x04\x00\x00\x00", 8) +
                                                  std::string(16, '\xA5'));
                    break;
                case WavDamage::ThousandsOfChunks:
                {
                    // More than the sound file library walks before it gives up the search
                    // for the audio.
                    std::string chunks;
                    for (int i = 0; i < 20000; ++i)
                        chunks += std::string("junk\x02\x00\x00\x00..", 10);
                    bytes.insert(data, chunks);
                    break;
                }
            }
            if (damage != WavDamage::NotAWav)
                put(4, static_cast<uint32_t>(bytes.size() - 8), 4);
            EXPECT_TRUE(TestSupport::WriteTextFile(path, bytes)) << path;
            return file;
        }
        // The voices once what was sent is taken up: the host-driven engine runs no cycle
        // by itself, so the test does what a cycle does first.
        static int Voices()
        {
            TheSampler()->ApplyWaitingOperations();
            return TheSampler()->NumPlayingNotes();
        }

        // Drives the engine until no voice sounds, at most `buffers` buffers of 512 frames;
        // the voices left.
        static int RunVoicesOut(int buffers)
        {
            float left[512];
            float right[512];
            float* outputs[2] = {left, right};
            for (int block = 0; block < buffers && Voices() > 0; ++block)
                Core::PluginDrive(nullptr, outputs, 512);
            return Voices();
        }

        // Makes the folder refuse new files, for root too (the immutable flag where the file
        // system has one); false when that cannot be done here.
        bool LockFolder(const std::string& folder)
        {
            std::filesystem::create_directories(folder);
            return fLocked.Lock(folder);
        }

        TestSupport::TempHome fHome;
        std::unique_ptr<AHardwareFileManager> fManager;
        std::unique_ptr<AImageManager> fImages;
        AHardwareFile fUserKit;
        ADisplay fDisplay;
        TestSupport::LockedFolders fLocked;
    };
}
