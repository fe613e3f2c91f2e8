#pragma once

#include <atomic>

namespace D2Urod
{
    class LadspaFX;

    // Replacing the plug-in of a running bus without a click: for a short while the
    // outgoing instances keep running on a copy of the bus input and fade out, while the
    // incoming ones fade in.
    //
    // The incoming instances point at the fade (set under the engine lock); their processFX
    // hands each block to Process. The first incoming instance copies the bus input to the
    // outgoing ones, runs them, ramps its input up and runs itself; the last incoming one
    // (the first again for a one-instance bus) adds the outgoing output, ramped down, to
    // the bus output. The outgoing instances run on their own buffers with run.
    //
    // The audio thread only advances the position; the thread that swapped the bus waits
    // for Done, takes the fade off the instances under the engine lock and then destroys the
    // outgoing instances and the fade.
    class BusCrossfade
    {
    public:
        // The length of a fade.
        static constexpr float kFadeSeconds = 0.02f;

        // A fade of kFadeSeconds at the incoming instances' rate.
        BusCrossfade(LadspaFX* incomingLeft, LadspaFX* incomingRight, LadspaFX* outgoingLeft,
                     LadspaFX* outgoingRight);

        BusCrossfade(const BusCrossfade&) = delete;
        BusCrossfade& operator=(const BusCrossfade&) = delete;

        // Audio thread: processes one block for `caller`, an incoming instance. False when
        // the fade is over (or the call is not the fade's), and the caller runs on its own.
        bool Process(LadspaFX& caller, unsigned frames);

        bool Done() const { return m_bDone.load(std::memory_order_acquire); }
        // Frames faded so far.
        unsigned Position() const { return m_nPosition.load(std::memory_order_acquire); }

        LadspaFX* Outgoing(int channel) const { return m_pOutgoing[channel]; }
        long SampleRate() const { return m_nSampleRate; }

    private:
        // Gain of the incoming instances at a frame of the fade, rising from 0 to 1.
        float Gain(unsigned frame) const;
        void MixOutgoing(unsigned frames);
        void Advance(unsigned frames);

        LadspaFX* m_pIncoming[2];
        LadspaFX* m_pOutgoing[2];
        long m_nSampleRate;
        unsigned m_nFrames;
        std::atomic<unsigned> m_nPosition{0};
        std::atomic<bool> m_bDone{false};
        bool m_bAwaitingRight = false;
    };
}
