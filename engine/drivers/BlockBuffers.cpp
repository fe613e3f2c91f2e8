/*
 * Allocates the four kMaxBlockFrames arrays once, zero-filled by value-initialising new, and frees
 * them with the object.
 */
#include "engine/drivers/BlockBuffers.h"

namespace D2Urod
{
BlockBuffers::BlockBuffers()
    : m_pScratch_L(new float[kMaxBlockFrames]())
    , m_pScratch_R(new float[kMaxBlockFrames]())
    , m_pInCopy_L(new float[kMaxBlockFrames]())
    , m_pInCopy_R(new float[kMaxBlockFrames]())
{
}

BlockBuffers::~BlockBuffers()
{
    delete[] m_pScratch_L;
    delete[] m_pScratch_R;
    delete[] m_pInCopy_L;
    delete[] m_pInCopy_R;
}
}
