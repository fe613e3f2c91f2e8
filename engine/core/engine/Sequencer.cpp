/*
 * Keeps one heap-allocated Sequencer behind a process-wide mutex, created on demand and deleted on
 * request.
 */
#include "engine/core/engine/Sequencer.h"

#include <mutex>

namespace D2Urod
{
namespace
{
    std::mutex sInstanceMutex;
}

Sequencer* Sequencer::m_pInstance = nullptr;

Sequencer* Sequencer::getInstance()
{
    std::lock_guard<std::mutex> lock(sInstanceMutex);
    if (m_pInstance == nullptr)
        m_pInstance = new Sequencer();
    return m_pInstance;
}

void Sequencer::deleteInstance()
{
    Sequencer* instance = nullptr;
    {
        std::lock_guard<std::mutex> lock(sInstanceMutex);
        instance = m_pInstance;
        m_pInstance = nullptr;
    }
    // Deleted outside the lock because the destructor takes the same non-recursive mutex; deleting
    // inside would deadlock.
    delete instance;
}

Sequencer::~Sequencer()
{
    std::lock_guard<std::mutex> lock(sInstanceMutex);
    // Clears the instance pointer when this object is the instance, even if it was deleted some
    // other way.
    if (m_pInstance == this)
        m_pInstance = nullptr;
}
}
