#pragma once

// Test doubles and helpers for rendering the sampler directly, without an engine.

#include "engine/sampler/ADSR.h"
#include "engine/samples/ASampleData.h"
#include "engine/core/realtime/EngineTime.h"
#include "engine/drivers/NullDriver.h"
#include "engine/samples/Sample.h"
#include "engine/sampler/Sampler.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/model/Note.h"

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>
#include <vector>

namespace SamplerTest
{
    using namespace D2Urod;

    // A driver that never runs: it only carries the rate and the transport record.
    class StubOutput : public NullDriver
    {
    public:
        explicit StubOutput(unsigned rate = 44100) : NullDriver(nullptr, nullptr), fRate(rate) {}
        unsigned getBufferSize() override { return 256; }
        unsigned getSampleRate() override { return fRate; }
        void locate(unsigned long frame) override { m_transport.m_nFrames = static_cast<uint32_t>(frame); }
        void setBpm(float bpm) override { m_transport.m_nBPM = bpm; }

        unsigned fRate;
    };

    inline ASampleFile UniqueFile()
    {
        static int counter = 0;
        AFilesystem::MountInfo mount;
        mount.fMountPath = "/nonexistent/sampler-tests";
        return ASampleFile(AHardwareFile("voices/" + std::to_string(++counter) + ".wav",
                                         AFilesystem("sampler-tests", "Tests", mount, "")));
    }

    inline float* Copy(const std::vector<float>& values)
    {
        float* array = new float[values.size()];
        std::copy(values.begin(), values.end(), array);
        return array;
    }

    inline boost::shared_ptr<Sample> MakeSample(const std::vector<float>& left, const std::vector<float>& right = {},
                                                int rate = 44100, bool looped = false, unsigned loopStart = 0,
                                                unsigned loopEnd = 0)
    {
        boost::shared_ptr<ASampleData> data(new ASampleData(static_cast<int>(left.size()), rate, Copy(left),
                                                            right.empty() ? nullptr : Copy(right), looped, loopStart,
                                                            loopEnd));
        return boost::shared_ptr<Sample>(new Sample(static_cast<unsigned>(left.size()), UniqueFile(), data));
    }

    inline std::vector<float> Ramp(int frames, float scale = 1.0f / 1024.0f)
    {
        std::vector<float> values(frames);
        for (int i = 0; i < frames; ++i)
            values[i] = static_cast<float>(i + 1) * scale;
        return values;
    }

    inline std::vector<float> Constant(int frames, float value)
    {
        return std::vector<float>(frames, value);
    }

    // An instrument whose envelope is at full level from the first frame and cut by a
    // release (0 frames unless given).
    inline boost::shared_ptr<Instrument> MakeInstrument(const std::string& id, float release = 0.0f)
    {
        return boost::shared_ptr<Instrument>(new Instrument(id, id, new ADSR(0.0f, 0.0f, 1.0f, release)));
    }

    inline boost::shared_ptr<InstrumentLayer> AddLayer(const boost::shared_ptr<Instrument>& instrument, int slot,
                                                        const boost::shared_ptr<Sample>& sample)
    {
        boost::shared_ptr<InstrumentLayer> layer(new InstrumentLayer(sample));
        instrument->set_layer(layer, static_cast<unsigned>(slot));
        return layer;
    }

    inline boost::shared_ptr<Note> MakeNote(const boost::shared_ptr<Instrument>& instrument, float velocity = 1.0f,
                                            float pitch = 0.0f, int length = -1, int track = -1,
                                            uint32_t startFrame = 0)
    {
        boost::shared_ptr<Note> note(new Note(instrument, boost::shared_ptr<InstrumentLayer>(), 0, velocity, 0.5f,
                                              0.5f, length, pitch));
        note->SetTrackNumber(track);
        note->m_nStartFrame = startFrame;
        return note;
    }

    // Gain of one side for full levels, as the renderer computes it.
    inline float Gain(float notePan = 0.5f, float layerPan = 0.5f, float velocity = 1.0f)
    {
        return 1.0f * velocity * Sampler::Sqrt(notePan) * 1.0f * Sampler::Sqrt(layerPan) * 1.0f * 1.0f;
    }

    // A sampler with a stub driver, rendered buffer by buffer from transport frame 0.
    class SamplerFixture : public ::testing::Test
    {
    protected:
        explicit SamplerFixture(unsigned rate = 44100) : fOutput(rate)
        {
            fSampler.set_audio_output(&fOutput);
        }

        void SetUp() override { ASSERT_EQ(Vozozuzu::instance_if_any(), nullptr); }

        // Renders one buffer with all the time in the world, then moves the transport on.
        void Render(unsigned frames)
        {
            fSampler.process(frames, currentTimeMs(), 1.0e9f, nullptr);
            fLeft.assign(fSampler.get_main_out_L(), fSampler.get_main_out_L() + frames);
            fRight.assign(fSampler.get_main_out_R(), fSampler.get_main_out_R() + frames);
            fOutput.m_transport.m_nFrames += frames;
        }

        // Applies what the test sent the voices, as the audio thread does first in a cycle.
        void Apply() { fSampler.ApplyWaitingOperations(); }

        // The frames of the last buffer that are not silent.
        int Sounding() const
        {
            int count = 0;
            for (float v : fLeft)
                if (v != 0.0f)
                    ++count;
            return count;
        }

        StubOutput fOutput;
        Sampler fSampler;
        std::vector<float> fLeft;
        std::vector<float> fRight;
    };
}
