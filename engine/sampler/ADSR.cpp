/*
 * Implements a linear envelope as a state machine stepped once per frame. get_value computes the
 * gain at the current position, then advances it and counts elapsed steps so that a release
 * scheduled through release(delay) starts on time. get_values gives the same results for a block,
 * using a fill for a plain sustain, tight loops for sustain and release runs, and get_value for
 * everything else.
 */
#include "engine/sampler/ADSR.h"

namespace D2Urod
{
    ADSR::ADSR(float attack, float decay, float sustain, float release)
        : Object()
        , m_fAttack(0.0f)
        , m_fDecay(0.0f)
        , m_fSustain(0.0f)
        , m_fRelease(0.0f)
        , m_nState(kAttack)
        , m_fTicks(0.0f)
        , m_fValue(0.0f)
        , m_fReleaseLevel(0.0f)
        , m_fElapsed(0.0f)
        , m_fScheduledRelease(0.0f)
    {
        SetAttack(attack);
        SetDecay(decay);
        SetSustain(sustain);
        SetRelease(release);
    }

    // The Object base is default-constructed here but copied by operator= below; position and
    // pending release are copied, so the copy carries on where the original is.
    ADSR::ADSR(const ADSR& other)
        : Object()
        , m_nState(other.m_nState)
        , m_fTicks(other.m_fTicks)
        , m_fValue(other.m_fValue)
        , m_fReleaseLevel(other.m_fReleaseLevel)
        , m_fElapsed(other.m_fElapsed)
        , m_fScheduledRelease(other.m_fScheduledRelease)
    {
        SetAttack(other.m_fAttack);
        SetDecay(other.m_fDecay);
        SetSustain(other.m_fSustain);
        SetRelease(other.m_fRelease);
    }

    ADSR::~ADSR() = default;

    ADSR& ADSR::operator=(const ADSR& other)
    {
        Object::operator=(other);
        m_fAttack = other.m_fAttack;
        m_fDecay = other.m_fDecay;
        m_fSustain = other.m_fSustain;
        m_fRelease = other.m_fRelease;
        m_nState = other.m_nState;
        m_fTicks = other.m_fTicks;
        m_fValue = other.m_fValue;
        m_fReleaseLevel = other.m_fReleaseLevel;
        m_fElapsed = other.m_fElapsed;
        m_fScheduledRelease = other.m_fScheduledRelease;
        return *this;
    }

    float ADSR::get_value(float step)
    {
        switch (m_nState)
        {
        case kAttack:
            // The value is taken before ticks advance, so attack 4 with step 1 gives 0, 0.25, 0.5,
            // 0.75, 1 over five frames; attack 0 gives a single 1.
            m_fValue = (m_fAttack == 0.0f) ? 1.0f : m_fTicks / m_fAttack;
            m_fTicks += step;
            if (m_fTicks > m_fAttack)
            {
                m_nState = kDecay;
                m_fTicks = 0.0f;
            }
            break;
        case kDecay:
            // Decay 2 with sustain 0.5 gives 1, 0.75, 0.5, then sustain.
            m_fValue = (m_fDecay == 0.0f) ? m_fSustain
                                          : 1.0f - (m_fTicks / m_fDecay) * (1.0f - m_fSustain);
            m_fTicks += step;
            if (m_fTicks > m_fDecay)
            {
                m_nState = kSustain;
                m_fTicks = 0.0f;
            }
            break;
        // Ticks stay put here; only a release, direct or scheduled, leaves this stage.
        case kSustain:
            m_fValue = m_fSustain;
            break;
        case kRelease:
            // Length 4 from level 0.6 gives 0.6, 0.45, 0.3, 0.15, 0, then idle.
            m_fValue = (m_fRelease == 0.0f) ? 0.0f
                                            : (1.0f - m_fTicks / m_fRelease) * m_fReleaseLevel;
            m_fTicks += step;
            if (m_fTicks > m_fRelease)
            {
                m_nState = kIdle;
                m_fTicks = 0.0f;
            }
            break;
        default:
            m_fValue = 0.0f;
            break;
        }

        // The check follows the value, so release captures this frame's gain as its starting
        // level; the schedule is cleared first so it fires once.
        m_fElapsed += step;
        if (m_fScheduledRelease != 0.0f && m_fElapsed >= m_fScheduledRelease)
        {
            m_fScheduledRelease = 0.0f;
            release(0.0f);
        }
        return m_fValue;
    }

    void ADSR::get_values(float* values, int count)
    {
        // Sustaining with no release pending: the level holds (elapsed counts exactly in
        // whole steps up to 2^24).
        if (m_nState == kSustain && m_fScheduledRelease == 0.0f && m_fElapsed + static_cast<float>(count) < 16777216.0f)
        {
            m_fValue = m_fSustain;
            for (int i = 0; i < count; ++i)
                values[i] = m_fSustain;
            m_fElapsed += static_cast<float>(count);
            return;
        }
        // Each pass covers one stage run or one frame; a release of length 0 goes through
        // get_value, since ReleaseRun divides by the length.
        int i = 0;
        while (i < count)
        {
            if (m_nState == kSustain)
                i = SustainRun(values, i, count);
            else if (m_nState == kRelease && m_fRelease != 0.0f)
                i = ReleaseRun(values, i, count);
            else
                values[i++] = get_value(1.0f);
        }
    }

    // The runs below take the same steps as get_value, frame by frame, on local copies (the
    // output may not alias them, so they stay in registers) until the stage changes.
    int ADSR::SustainRun(float* values, int i, int count)
    {
        const float sustain = m_fSustain;
        const float scheduled = m_fScheduledRelease;
        float elapsed = m_fElapsed;
        bool due = false;
        // Stops right after the frame on which the scheduled release falls due, so release(0)
        // captures the sustain gain and the next pass continues in ReleaseRun.
        while (i < count && !due)
        {
            values[i++] = sustain;
            elapsed += 1.0f;
            due = scheduled != 0.0f && elapsed >= scheduled;
        }
        m_fValue = sustain;
        m_fElapsed = elapsed;
        if (due)
        {
            m_fScheduledRelease = 0.0f;
            release(0.0f);
        }
        return i;
    }

    int ADSR::ReleaseRun(float* values, int i, int count)
    {
        const float length = m_fRelease;
        const float level = m_fReleaseLevel;
        const float scheduled = m_fScheduledRelease;
        float ticks = m_fTicks;
        float elapsed = m_fElapsed;
        float value = m_fValue;
        bool ended = false;
        while (i < count && !ended)
        {
            value = (1.0f - ticks / length) * level;
            values[i++] = value;
            ticks += 1.0f;
            ended = ticks > length;
            elapsed += 1.0f;
        }
        m_fValue = value;
        m_fTicks = ended ? 0.0f : ticks;
        m_fElapsed = elapsed;
        if (ended)
            m_nState = kIdle;
        // A release scheduled while releasing only clears itself (release(0) leaves the stage).
        if (scheduled != 0.0f && elapsed >= scheduled)
            m_fScheduledRelease = 0.0f;
        return i;
    }

    float ADSR::release(float delay)
    {
        // Idle returns 0 unchanged; delay 0 while already releasing returns 1 and leaves the ramp
        // running.
        if (m_nState == kIdle)
            return 0.0f;
        if (delay == 0.0f)
        {
            if (m_nState == kRelease)
                return 1.0f;
            // The ramp starts from the current gain, so releasing mid-attack falls from there, not
            // from sustain.
            m_fReleaseLevel = m_fValue;
            m_nState = kRelease;
            m_fTicks = 0.0f;
            return m_fReleaseLevel;
        }
        // Only one release can be pending; later schedules are ignored until it fires or is
        // cleared.
        if (m_fScheduledRelease == 0.0f)
            m_fScheduledRelease = m_fElapsed + delay;
        return m_fValue;
    }

    void ADSR::reset()
    {
        m_nState = kAttack;
        m_fValue = 0.0f;
        m_fTicks = 0.0f;
        m_fElapsed = 0.0f;
        m_fScheduledRelease = 0.0f;
    }
}
