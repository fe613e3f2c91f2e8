#pragma once

#include <cstdint>

namespace TestSupport
{
    // What a thread marked as the audio thread did that real-time code must not: calls of
    // operator new and operator delete (of a non-null pointer), and calls of blocking
    // waits (pthread_mutex_lock, pthread_mutex_timedlock, the read-write lock and condition
    // waits, sem_wait), and calls that reach the file system (open, fopen, opendir, stat and
    // its kin, access, realpath, readlink). Non-blocking tries are not counted.
    struct RealtimeCounts
    {
        uint64_t allocations = 0;
        uint64_t frees = 0;
        uint64_t lockWaits = 0;
        uint64_t fileCalls = 0;
    };

    // Counting needs RealtimeCounter.cpp in the test program (tandor_add_tests ... SOURCES):
    // it replaces the global operator new and delete and wraps the blocking pthread calls
    // and the file-system calls for the whole program. Elsewhere nothing is counted.
    class RealtimeCounter
    {
    public:
        // Counts of every marked thread since the last Reset.
        static RealtimeCounts Counts();
        static void Reset();

        // Marks the calling thread as the audio thread for the scope's life.
        class AudioThreadMark
        {
        public:
            AudioThreadMark();
            ~AudioThreadMark();
            AudioThreadMark(const AudioThreadMark&) = delete;
            AudioThreadMark& operator=(const AudioThreadMark&) = delete;

        private:
            bool fWasMarked;
        };
    };
}
