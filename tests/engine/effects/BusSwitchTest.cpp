// Changing the extra effect while audio runs: no click.
#include "AudioThreadAllocations.h"
#include "EffectsTestSupport.h"
#include "EngineFixture.h"

#include "engine/core/engine/AudioEngine.h"
#include "engine/core/realtime/EngineLock.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/effects/AEffectManager.h"
#include "engine/effects/Effects.h"
#include "engine/effects/LadspaFX.h"
#include "engine/model/Song.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using D2Urod::AudioEngine;
using D2Urod::Effects;
using EffectsApi::AEffectManager;

namespace
{
    constexpr unsigned kRate = 44100;
    constexpr unsigned kBlock = 256;
    constexpr size_t kFrames = kRate * 4;
    // Frames around a swap in which its fade lies.
    constexpr size_t kSwapRegion = 4096;

    // Renders the input through the engine on a thread of its own, block after block, the
    // way a sound card's callback would, and notes the frame of every swap of bus 2.
    //
    // It renders no further than the frame the control thread allows, except through a swap
    // and its fade, so that however slowly a swap's plug-ins load (under a sanitizer, say) the
    // input never runs out before the last swap.
    class AudioThread
    {
    public:
        AudioThread(D2Urod::Vozozuzu* engine, const std::vector<float>& input)
            : fLeft(kFrames), fRight(kFrames), fEngine(engine), fInput(input)
        {
            fSwaps.reserve(64);
            fThread = std::thread([this] { Loop(); });
        }

        ~AudioThread() { Join(); }

        void Join()
        {
            if (fThread.joinable())
                fThread.join();
        }

        size_t Rendered() const { return fRendered.load(); }
        // Lets the thread render blocks until it reaches `frame`.
        void Allow(size_t frame) { fAllowed = frame; }

        std::vector<float> fLeft;
        std::vector<float> fRight;
        std::vector<size_t> fSwaps;

    private:
        void Loop()
        {
            Effects* effects = Effects::getInstance();
            uint64_t stamp = effects->getBusStamp(2);
            size_t frame = 0;
            size_t fadeEnd = 0;
            while (frame + kBlock <= kFrames)
            {
                const bool swapWaiting = effects->getBusStamp(2) != stamp;
                if (frame >= fAllowed.load() && frame >= fadeEnd && !swapWaiting)
                {
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                    continue;
                }
                // Swapping a bus holds the engine lock for a moment, and a device's cycle
                // that meets it busy plays silence; this thread comes back an instant
                // later instead, so that only the swap itself is heard.
                if (!AudioEngine::get_instance()->try_lock("test audio"))
                {
                    std::this_thread::yield();
                    continue;
                }
                const float* inputs[2] = {fInput.data() + frame, fInput.data() + frame};
                float* outputs[2] = {fLeft.data() + frame, fRight.data() + frame};
                {
                    EffectsTest::AllocationCounter counting;
                    fEngine->PluginDrive(inputs, outputs, kBlock);
                }
                const uint64_t now = effects->getBusStamp(2);
                AudioEngine::get_instance()->unlock();
                if (now != stamp && fSwaps.size() < fSwaps.capacity())
                {
                    fSwaps.push_back(frame);
                    fadeEnd = frame + kSwapRegion;
                }
                stamp = now;
                frame += kBlock;
                fRendered = frame;
                // About real time, so the control thread's swaps land between blocks.
                std::this_thread::sleep_for(std::chrono::microseconds(1500));
            }
        }

        D2Urod::Vozozuzu* fEngine;
        const std::vector<float>& fInput;
        std::atomic<size_t> fRendered{0};
        std::atomic<size_t> fAllowed{0};
        std::thread fThread;
    };

}

TEST(BusSwitchTest, ChangingTheExtraEffectWhileAudioRunsMakesNoClick)
{
    EffectsTest::PluginFolders folders;
    EffectsTest::EffectsEngine engine(kRate, kBlock);
    engine.UseInput();
    AEffectManager* manager = AEffectManager::GetInstance();
    manager->SelectFreakEffect("Chorus");
    manager->EnableEffect(EffectsApi::kFreakEffectSlot, true);

    std::vector<float> input(kFrames + kBlock);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.25f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * static_cast<double>(i) / kRate));

    // Mono pairs, a stereo plug-in and back, each held a while.
    const char* const effects[] = {"Phaser", "TAP Chorus/Flanger", "Simple Low Pass Filter", "Chorus", "TAP Chorus/Flanger",
                                   "Phaser", "Chorus"};
    {
        AudioThread audio(engine.Engine(), input);
        size_t next = kRate / 4;
        audio.Allow(next);
        for (const char* effect : effects)
        {
            while (audio.Rendered() < next)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            manager->SelectFreakEffect(effect);
            EXPECT_TRUE(manager->EffectEnabled(EffectsApi::kFreakEffectSlot)) << effect;
            next = audio.Rendered() + kRate / 3;
            audio.Allow(next);
        }
        audio.Allow(kFrames);
        audio.Join();
        ASSERT_EQ(audio.fSwaps.size(), std::size(effects));
        EXPECT_EQ(EffectsTest::AllocationCounter::Total(), 0) << "the audio thread allocated";

        // The steps of the sound itself, away from every swap, against those around them.
        std::vector<bool> nearSwap(kFrames, false);
        for (size_t swap : audio.fSwaps)
        {
            for (size_t i = swap > kSwapRegion ? swap - kSwapRegion : 0; i < std::min(kFrames, swap + kSwapRegion); ++i)
                nearSwap[i] = true;
        }
        for (const std::vector<float>* channel : {&audio.fLeft, &audio.fRight})
        {
            float steady = 0.0f;
            float switching = 0.0f;
            // The first quarter second settles.
            for (size_t i = kRate / 8; i < kFrames; ++i)
            {
                float& largest = nearSwap[i] ? switching : steady;
                largest = std::max(largest, std::fabs((*channel)[i] - (*channel)[i - 1]));
            }
            EXPECT_GT(steady, 0.001f) << "the effects are heard";
            EXPECT_LE(switching, steady * 1.25f + 0.002f) << "a swap steps further than the sound ever does";
        }
    }
}

// Plug-ins swapped, moved to another rate and finally torn down with the engine while a sound
// card's callback runs them: no instance is freed while the audio thread can still reach it
// (AddressSanitizer reports one that is, ThreadSanitizer the race).
TEST(BusSwitchTest, SwapsAndTeardownWhileTheDeviceRunsFreeNothingInUse)
{
    EffectsTest::PluginFolders folders;
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        EngineTest::UseDriver("PortAudio");
        D2Urod::Vozozuzu* engine = D2Urod::Vozozuzu::get_instance();
        engine->setSong(EngineTest::NewSong());
        engine->sequencer_play();
        Effects* effects = Effects::getInstance();
        {
            D2Urod::EngineLock lock("BusSwitchTest");
            for (int bus = 0; bus < Effects::kBusCount; ++bus)
            {
                for (int channel = 0; channel < 2; ++channel)
                {
                    if (D2Urod::LadspaFX* fx = effects->getLadspaFX(bus, channel))
                        fx->setEnabled(true);
                }
            }
        }
        Effects::setupFreak("TAP Chorus/Flanger");
        Effects::setupFreak(Effects::kChorusName);
        effects->SetSampleRate(48000);
        effects->SetSampleRate(44100);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        D2Urod::Vozozuzu::delete_instance();
    }
}
