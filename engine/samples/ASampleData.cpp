/*
 * Holds and replaces a sample's frame arrays: the constructor snaps loop points through
 * Sample::FindClosestZero, the destructor frees both arrays, and two installers swap in new
 * arrays, resetting the loop and advancing the generation counter by their own rules.
 */
#include "engine/samples/ASampleData.h"

#include "engine/samples/Sample.h"

namespace D2Urod
{
    ASampleData::ASampleData(int frames, int sampleRate, float* left, float* right, bool looped,
                             unsigned loopStart, unsigned loopEnd)
        : m_nFrames(frames)
        , m_nSampleRate(sampleRate)
        , m_pLeft(left)
        , m_pRight(right)
        , m_nLoopStart(loopStart)
        , m_nLoopEnd(loopEnd)
        , m_bLooped(looped)
    {
        // A negative frame count searches zero frames; mono data passes the left array as both
        // channels.
        const unsigned count = frames > 0 ? static_cast<unsigned>(frames) : 0u;
        m_nLoopStart = Sample::FindClosestZero(loopStart, Left(), RightMono(), count);
        m_nLoopEnd = Sample::FindClosestZero(loopEnd, Left(), RightMono(), count);
    }

    ASampleData::~ASampleData()
    {
        delete[] m_pLeft;
        delete[] m_pRight;
    }

    void ASampleData::ResetBuffers(float* right, float* left, int frames)
    {
        if (frames == -1)
            return;
        m_pRight = right;
        m_pLeft = left;
        m_nFrames = frames;
        m_bLooped = false;
        m_nLoopStart = 0;
        m_nLoopEnd = 0;
        // Advances even when the frame count is unchanged.
        m_nGeneration.fetch_add(1, std::memory_order_acq_rel);
    }

    void ASampleData::ReplaceFrames(float*& left, float*& right, int frames, bool keepLoop)
    {
        float* const oldLeft = m_pLeft;
        float* const oldRight = m_pRight;
        m_pLeft = left;
        m_pRight = right;
        left = oldLeft;
        right = oldRight;
        // Compared before m_nFrames is overwritten. With keepLoop but 1000 frames becoming 800,
        // the loop is still cleared.
        const bool sameLength = frames == m_nFrames;
        m_nFrames = frames;
        if (!keepLoop || !sameLength)
        {
            m_bLooped = false;
            m_nLoopStart = 0;
            m_nLoopEnd = 0;
        }
        if (!sameLength)
            m_nGeneration.fetch_add(1, std::memory_order_acq_rel);
    }
}
