#pragma once

#include "engine/core/engine/Object.h"

namespace D2Urod
{
    // Amplitude envelope of a voice: linear attack, decay, sustain and release, advanced one
    // step per output frame. Attack, decay and release are lengths in steps; sustain is a gain.
    class ADSR : private Object
    {
    public:
        enum State
        {
            kAttack = 0,
            kDecay = 1,
            kSustain = 2,
            kRelease = 3,
            kIdle = 4
        };

        ADSR(float attack, float decay, float sustain, float release);
        ADSR(const ADSR& other);
        ~ADSR() override;

        ADSR& operator=(const ADSR& other);

        float GetAttack() const { return m_fAttack; }
        float GetDecay() const { return m_fDecay; }
        float GetSustain() const { return m_fSustain; }
        float GetRelease() const { return m_fRelease; }
        void SetAttack(float attack) { m_fAttack = attack; }
        void SetDecay(float decay) { m_fDecay = decay; }
        void SetSustain(float sustain) { m_fSustain = sustain; }
        void SetRelease(float release) { m_fRelease = release; }

        // Gain for the coming step; then advances the envelope by `step`.
        float get_value(float step);
        // The gains of `count` steps of 1.0, as that many calls of get_value(1.0) give them.
        void get_values(float* values, int count);
        // Delay 0 starts the release now, any other delay schedules it that many steps ahead.
        // Returns 0 when the envelope is already idle.
        float release(float delay);
        // Back to the start of the attack; parameters stay.
        void reset();
        int state() const { return m_nState; }

    private:
        // Runs of get_values within one stage; each returns the next frame index.
        int SustainRun(float* values, int i, int count);
        int ReleaseRun(float* values, int i, int count);

        float m_fAttack;
        float m_fDecay;
        float m_fSustain;
        float m_fRelease;
        int m_nState;
        float m_fTicks;
        float m_fValue;
        float m_fReleaseLevel;
        float m_fElapsed;
        float m_fScheduledRelease;
    };
}
