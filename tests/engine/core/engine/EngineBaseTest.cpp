/*
 * Exercises small engine pieces: AMutex with AScopedLock, copying of Object's class name,
 * TransportInfo's defaults, D2Exception's message and the Sequencer singleton.
 */
#include "engine/core/realtime/AMutex.h"
#include "engine/core/realtime/AScopedLock.h"
#include "engine/core/engine/D2Exception.h"
#include "engine/core/engine/Object.h"
#include "engine/core/engine/Sequencer.h"
#include "engine/core/engine/TransportInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace D2Urod;

namespace
{
    // Whether another thread could take the mutex right now.
    bool FreeForOthers(AMutex& mutex)
    {
        bool taken = false;
        // The probe runs on a separate thread because the holding thread could retake a recursive
        // mutex itself. It unlocks at once so the check leaves the mutex as it found it, and join
        // completes before taken is read.
        std::thread other([&] {
            if (mutex.TryLock() == 0)
            {
                taken = true;
                mutex.Unlock();
            }
        });
        other.join();
        return taken;
    }
}

TEST(AMutexTest, RecursiveLockIsReleasedByTheOutermostScope)
{
    AMutex mutex(PTHREAD_MUTEX_RECURSIVE);
    {
        AScopedLock outer(&mutex);
        {
            AScopedLock inner(&mutex);
            EXPECT_FALSE(FreeForOthers(mutex));
        }
        // Leaving the inner scope releases one level only; the outer lock still holds.
        EXPECT_FALSE(FreeForOthers(mutex));
    }
    EXPECT_TRUE(FreeForOthers(mutex));
}

TEST(AMutexTest, NullScopedLockDoesNothing)
{
    // A lock built on nullptr has nothing to take or release; the test passes by not crashing.
    AScopedLock none(nullptr);
    SUCCEED();
}

TEST(AMutexTest, DestroyingAnUnheldRecursiveMutexIsHarmless)
{
    auto* mutex = new AMutex(PTHREAD_MUTEX_RECURSIVE);
    EXPECT_NE(mutex->Unlock(), 0);   // not held: the unlock fails without effect
    delete mutex;
    AMutex plain;
    EXPECT_EQ(plain.Lock(), 0);
    EXPECT_EQ(plain.Unlock(), 0);
}

TEST(EngineBaseTest, ObjectCopiesItsClassName)
{
    Object driver;
    EXPECT_EQ(driver.get_class_name(), "");
    driver.set_class_name("NullDriver");
    Object copy(driver);
    EXPECT_EQ(copy.get_class_name(), "NullDriver");
    Object other;
    other.set_class_name("PortAudioDriver");
    // Assignment replaces the name the target already had.
    other = driver;
    EXPECT_EQ(other.get_class_name(), "NullDriver");
}

TEST(EngineBaseTest, TransportInfoStartsStoppedAt120)
{
    TransportInfo info;
    EXPECT_TRUE(info.Stopped());
    EXPECT_FLOAT_EQ(info.m_nBPM, 120.0f);
    EXPECT_EQ(info.m_nFrames, 0u);
    EXPECT_FLOAT_EQ(info.m_nTickSize, 0.0f);
    info.m_status = TransportInfo::kRolling;
    EXPECT_FALSE(info.Stopped());
}

TEST(EngineBaseTest, ExceptionCarriesItsText)
{
    try
    {
        // Catching it as std::runtime_error shows that D2Exception derives from it.
        throw D2Exception("Vozozuzu audio engine is already running");
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Vozozuzu audio engine is already running");
    }
}

TEST(EngineBaseTest, SequencerIsOnePerProcessUntilDeleted)
{
    Sequencer* first = Sequencer::getInstance();
    EXPECT_EQ(Sequencer::getInstance(), first);
    first->start();
    first->stop();
    // Deleting the instance directly lets getInstance build a new one, which deleteInstance then
    // disposes of.
    delete first;
    Sequencer* second = Sequencer::getInstance();
    EXPECT_NE(second, nullptr);
    Sequencer::deleteInstance();
}
