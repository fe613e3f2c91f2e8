#pragma once

#include "engine/sampler/LowPassFilter.h"
#include "engine/core/engine/Object.h"
#include "base/files/AHardwareFile.h"

#include <boost/shared_ptr.hpp>

#include <atomic>

namespace D2Urod
{
    class Sample;

    // One velocity layer of an instrument: a sample and the settings it is played with.
    // The sampler plays every layer whose start velocity <= note velocity <= end velocity.
    // Numbers are atomic: the firmware edits them while the audio thread reads them.
    class InstrumentLayer : public Object
    {
    public:
        // The sample may be empty until it is loaded; the trim range comes from it.
        explicit InstrumentLayer(const boost::shared_ptr<Sample>& sample);
        // Copies every setting and gives the copy its own Sample object (sharing the audio
        // data); the filter copy starts with cleared states.
        InstrumentLayer(const InstrumentLayer& other);
        InstrumentLayer& operator=(const InstrumentLayer&) = delete;
        ~InstrumentLayer() override;

        float get_start_velocity() const { return m_fStartVelocity; }
        void set_start_velocity(float velocity) { m_fStartVelocity = velocity; }
        float get_end_velocity() const { return m_fEndVelocity; }
        void set_end_velocity(float velocity) { m_fEndVelocity = velocity; }
        float get_pitch() const { return m_fPitch; }
        void set_pitch(float pitch) { m_fPitch = pitch; }
        float get_gain() const { return m_fGain; }
        void set_gain(float gain) { m_fGain = gain; }
        float get_pan_l() const { return m_fPanL; }
        void set_pan_l(float pan) { m_fPanL = pan; }
        float get_pan_r() const { return m_fPanR; }
        void set_pan_r(float pan) { m_fPanR = pan; }
        int get_start_frame() const { return m_nStartFrame; }
        void set_start_frame(int frame) { m_nStartFrame = frame; }
        int get_end_frame() const { return m_nEndFrame; }
        void set_end_frame(int frame) { m_nEndFrame = frame; }
        bool is_filter_active() const { return m_bFilterActive; }
        void set_filter_active(bool active) { m_bFilterActive = active; }

        float get_filter_cutoff() const { return m_lowPassFilter.GetCutoff(); }
        void set_filter_cutoff(float cutoff) { m_lowPassFilter.SetCutoff(cutoff); }
        float get_filter_resonance() const { return m_lowPassFilter.GetResonance(); }
        void set_filter_resonance(float resonance) { m_lowPassFilter.SetResonance(resonance); }
        LowPassFilter& get_low_pass_filter() { return m_lowPassFilter; }
        const LowPassFilter& get_low_pass_filter() const { return m_lowPassFilter; }

        boost::shared_ptr<Sample>& get_sample() { return m_pSample; }
        const boost::shared_ptr<Sample>& get_sample() const { return m_pSample; }
        // Replaces the sample (which must not be empty) and takes its file as the layer's
        // file; the trim range stays as it was.
        void set_sample(const boost::shared_ptr<Sample>& sample);

        // The sample's file, known also while the sample is not loaded.
        AHardwareFile& file() { return m_file; }
        const AHardwareFile& file() const { return m_file; }
        void setFile(const AHardwareFile& file) { m_file = file; }

    private:
        std::atomic<float> m_fStartVelocity{0.0f};
        std::atomic<float> m_fEndVelocity{1.0f};
        std::atomic<float> m_fPitch{0.0f};
        std::atomic<float> m_fGain{1.0f};
        boost::shared_ptr<Sample> m_pSample;
        std::atomic<int> m_nStartFrame{0};
        std::atomic<int> m_nEndFrame{0};
        std::atomic<float> m_fPanL{0.5f};
        std::atomic<float> m_fPanR{0.5f};
        LowPassFilter m_lowPassFilter;
        std::atomic<bool> m_bFilterActive{true};
        AHardwareFile m_file;
    };
}
