// Edits of a sample while voices play it: the audio thread renders without pause on a thread
// of its own while the test trims, reverses and stretches the sample under it. Run under the
// address and thread sanitizers, this shows that no voice ever reads freed or missing frames.

#include "EngineFixture.h"

#include "engine/core/engine/AudioEngine.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/model/Note.h"
#include "engine/sampler/ADSR.h"
#include "engine/sampler/Sampler.h"
#include "engine/samples/AAmplifyOperation.h"
#include "engine/samples/ASampleData.h"
#include "engine/samples/AReverseOperation.h"
#include "engine/samples/ATimeStretchOperation.h"
#include "engine/samples/ATrimOperation.h"
#include "engine/samples/Sample.h"

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cmath>
#include <thread>

using namespace D2Urod;

namespace
{
    const int kFrames = 20000;

    boost::shared_ptr<Sample> ToneSample()
    {
        auto* left = new float[kFrames];
        auto* right = new float[kFrames];
        for (int i = 0; i < kFrames; ++i)
        {
            left[i] = 0.5f * std::sin(static_cast<float>(i) * 0.05f);
            right[i] = 0.5f * std::cos(static_cast<float>(i) * 0.03f);
        }
        boost::shared_ptr<ASampleData> data(new ASampleData(kFrames, 44100, left, right, false, 0, 0));
        AFilesystem::MountInfo mount;
        mount.fMountPath = "/nonexistent/edits";
        const ASampleFile file(AHardwareFile("edits/tone.wav", AFilesystem("edits", "Edits", mount, "")));
        return boost::shared_ptr<Sample>(new Sample(kFrames, file, data));
    }

    boost::shared_ptr<Instrument> InstrumentOf(const boost::shared_ptr<Sample>& sample, const std::string& id)
    {
        boost::shared_ptr<Instrument> instrument(new Instrument(id, id, new ADSR(0.0f, 0.0f, 1.0f, 1000.0f)));
        instrument->set_layer(boost::shared_ptr<InstrumentLayer>(new InstrumentLayer(sample)), 0);
        return instrument;
    }

    class SampleEditWhilePlayingTest : public EngineTest::HostDrivenEngine
    {
    protected:
        // Renders blocks on a thread of its own until told to stop.
        void StartPlaying()
        {
            fPlayer = std::thread([this] {
                while (!fStop.load())
                {
                    Drive(256);
                    fBlocks.fetch_add(1);
                }
            });
        }

        void StopPlaying()
        {
            fStop = true;
            if (fPlayer.joinable())
                fPlayer.join();
        }

        void TearDown() override
        {
            StopPlaying();
            EngineTest::HostDrivenEngine::TearDown();
        }

        // Starts voices of both instruments, some pitched so they resample.
        void Strike()
        {
            Sampler* sampler = AudioEngine::get_instance()->get_sampler();
            for (int i = 0; i < 4; ++i)
            {
                const boost::shared_ptr<Instrument>& instrument = i % 2 == 0 ? fOriginal : fCopy;
                boost::shared_ptr<Note> note(new Note(instrument, boost::shared_ptr<InstrumentLayer>(), 0, 0.8f, 0.5f,
                                                      0.5f, -1, i < 2 ? 0.0f : 3.0f));
                sampler->note_on(note);
            }
        }

        // Lets the player render a few blocks with the voices sounding.
        void LetItPlay()
        {
            const int start = fBlocks.load();
            while (fBlocks.load() < start + 4)
                std::this_thread::yield();
        }

        // Both samples share the data and span all its frames after an edit of its length.
        void ExpectBothSpanTheData(unsigned frames)
        {
            EXPECT_EQ(static_cast<unsigned>(fSample->GetData()->FrameCount()), frames);
            for (const Sample* sample : {fSample.get(), fCopySample.get()})
            {
                EXPECT_EQ(sample->GetData(), fSample->GetData());
                EXPECT_EQ(sample->get_total_frames(), frames);
                EXPECT_EQ(sample->get_start_frame(), 0u);
                EXPECT_EQ(sample->get_end_frame(), frames);
            }
        }

        boost::shared_ptr<Sample> fSample;
        boost::shared_ptr<Sample> fCopySample;
        boost::shared_ptr<Instrument> fOriginal;
        boost::shared_ptr<Instrument> fCopy;
        std::thread fPlayer;
        std::atomic<bool> fStop{false};
        std::atomic<int> fBlocks{0};
    };
}

TEST_F(SampleEditWhilePlayingTest, TrimReverseAndStretchWhileVoicesPlay)
{
    GiveSong();
    fSample = ToneSample();
    fCopySample.reset(new Sample(*fSample));
    // The copy plays its own range, reaching to the end of the frames.
    fCopySample->set_start_end_frame(1000, kFrames);
    fOriginal = InstrumentOf(fSample, "1");
    fCopy = InstrumentOf(fCopySample, "2");

    StartPlaying();
    Strike();
    LetItPlay();

    // Shorter: voices beyond the new end finish, none reads past it.
    ATrimOperation trim(500, 2500);
    fSample->Transform(trim);
    ExpectBothSpanTheData(2000);
    Strike();
    LetItPlay();

    // Same length, new frames: the ranges stay.
    fCopySample->set_start_end_frame(100, 1900);
    AReverseOperation reverse;
    fSample->Transform(reverse);
    EXPECT_EQ(fCopySample->get_start_frame(), 100u);
    EXPECT_EQ(fCopySample->get_end_frame(), 1900u);
    AAmplifyOperation amplify(0.5f);
    fSample->Transform(amplify);
    Strike();
    LetItPlay();

    // Longer: every sample sees the new frames at once.
    ATimeStretchOperation stretch(2.0f, 1.0f);
    fSample->Transform(stretch);
    const unsigned stretched = static_cast<unsigned>(fSample->GetData()->FrameCount());
    EXPECT_GT(stretched, 3000u);
    ExpectBothSpanTheData(stretched);
    Strike();
    LetItPlay();

    // And shorter again, to a few frames, while the longer voices still sound.
    ATrimOperation tiny(0, 2);
    fSample->Transform(tiny);
    ExpectBothSpanTheData(2);
    Strike();
    LetItPlay();

    StopPlaying();
    EXPECT_GT(fBlocks.load(), 20);
}
