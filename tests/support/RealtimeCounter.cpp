// The fortified forms of open would clash with the wrappers below.
#undef _FORTIFY_SOURCE

#include "RealtimeCounter.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace TestSupport
{
namespace
{
    // Set only while an AudioThreadMark lives on this thread; each counter below rises only then,
    // so allocations, waits and file calls on other threads go unrecorded.
    thread_local bool tMarked = false;
    // Relaxed increments suffice since the counters are only totals read after the fact, never
    // used to order other memory.
    std::atomic<uint64_t> gAllocations{0};
    std::atomic<uint64_t> gFrees{0};
    std::atomic<uint64_t> gLockWaits{0};
    std::atomic<uint64_t> gFileCalls{0};

    void CountAllocation()
    {
        if (tMarked)
            gAllocations.fetch_add(1, std::memory_order_relaxed);
    }

    void CountFree(void* pointer)
    {
        // Freeing null releases nothing and is not counted, so deleting a null pointer leaves
        // frees unchanged.
        if (tMarked && pointer != nullptr)
            gFrees.fetch_add(1, std::memory_order_relaxed);
    }

    void CountWait()
    {
        if (tMarked)
            gLockWaits.fetch_add(1, std::memory_order_relaxed);
    }

    void CountFileCall()
    {
        if (tMarked)
            gFileCalls.fetch_add(1, std::memory_order_relaxed);
    }

    void* Allocate(std::size_t size)
    {
        // Counted before malloc, so an allocation that then fails with bad_alloc still adds one.
        CountAllocation();
        // A request of zero bytes asks malloc for one, so each new still returns a distinct
        // non-null pointer.
        void* memory = std::malloc(size == 0 ? 1 : size);
        // malloc signals failure with null, but new must throw; the nothrow forms below turn the
        // exception back into null.
        if (memory == nullptr)
            throw std::bad_alloc();
        return memory;
    }

    void* AllocateAligned(std::size_t size, std::align_val_t alignment)
    {
        CountAllocation();
        void* memory = nullptr;
        // posix_memalign needs a power-of-two alignment that is a multiple of sizeof(void*);
        // raising smaller ones meets that, so an alignment of 4 with 8-byte pointers becomes 8.
        const std::size_t align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
        // posix_memalign reports failure by its return value rather than a null pointer, hence the
        // test against zero.
        if (posix_memalign(&memory, align, size == 0 ? 1 : size) != 0)
            throw std::bad_alloc();
        return memory;
    }

    void Free(void* pointer)
    {
        CountFree(pointer);
        std::free(pointer);
    }

    // The next definition of a C function: the C library's, or a sanitizer's wrapper of it.
    // Looked up on first use and kept without a guarded static (whose guard could wait).
    template <typename Function>
    Function Next(std::atomic<Function>& cache, const char* name)
    {
        // The acquire load pairs with the release store below, so a thread that sees a cached
        // pointer sees it whole; two threads racing on the first call each look it up and store
        // the same result.
        Function function = cache.load(std::memory_order_acquire);
        if (function == nullptr)
        {
            function = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
            cache.store(function, std::memory_order_release);
        }
        return function;
    }
}

// Each counter is loaded on its own, so while marked threads run the four figures may come from
// slightly different moments.
RealtimeCounts RealtimeCounter::Counts()
{
    RealtimeCounts counts;
    counts.allocations = gAllocations.load();
    counts.frees = gFrees.load();
    counts.lockWaits = gLockWaits.load();
    counts.fileCalls = gFileCalls.load();
    return counts;
}

// Zeroes all four counters; marked threads still running may add counts just before or just after.
void RealtimeCounter::Reset()
{
    gAllocations = 0;
    gFrees = 0;
    gLockWaits = 0;
    gFileCalls = 0;
}

// The previous flag is kept so marks nest: when an inner mark ends, a thread still inside an outer
// one stays marked.
RealtimeCounter::AudioThreadMark::AudioThreadMark()
    : fWasMarked(tMarked)
{
    tMarked = true;
}

RealtimeCounter::AudioThreadMark::~AudioThreadMark()
{
    tMarked = fWasMarked;
}
}

// The replacements, for the whole test program.

void* operator new(std::size_t size)
{
    // Every form of new, plain, array, nothrow and aligned, goes through Allocate or
    // AllocateAligned, so the counter sees all of them.
    return TestSupport::Allocate(size);
}

void* operator new[](std::size_t size)
{
    return TestSupport::Allocate(size);
}

// The nothrow forms turn the bad_alloc from Allocate into a null pointer, as their contract needs,
// and still count the attempt.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return TestSupport::Allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return TestSupport::Allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}

// Aligned forms take posix_memalign memory, which std::free can release, so they share Free with
// the rest.
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return TestSupport::AllocateAligned(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return TestSupport::AllocateAligned(size, alignment);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try
    {
        return TestSupport::AllocateAligned(size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try
    {
        return TestSupport::AllocateAligned(size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}

// Every form of delete, sized, aligned or nothrow, ends in Free; std::free needs neither the size
// nor the alignment, so those arguments are ignored.
void operator delete(void* pointer) noexcept
{
    TestSupport::Free(pointer);
}

void operator delete[](void* pointer) noexcept
{
    TestSupport::Free(pointer);
}

void operator delete(void* pointer, std::size_t) noexcept
{
    TestSupport::Free(pointer);
}

void operator delete[](void* pointer, std::size_t) noexcept
{
    TestSupport::Free(pointer);
}

void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    TestSupport::Free(pointer);
}

void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    TestSupport::Free(pointer);
}

void operator delete(void* pointer, std::align_val_t) noexcept
{
    TestSupport::Free(pointer);
}

void operator delete[](void* pointer, std::align_val_t) noexcept
{
    TestSupport::Free(pointer);
}

void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept
{
    TestSupport::Free(pointer);
}

void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept
{
    TestSupport::Free(pointer);
}

void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    TestSupport::Free(pointer);
}

void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    TestSupport::Free(pointer);
}

// The blocking waits, counted and passed on.

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    // Each function keeps its own cache of the next definition, filled through Next on its first
    // call.
    static std::atomic<int (*)(pthread_mutex_t*)> cache{nullptr};
    const auto next = TestSupport::Next(cache, "pthread_mutex_lock");
    // The wait is counted on every call, before passing it on, whether or not the lock was free;
    // the figure is calls that may block, not blocks that happened.
    TestSupport::CountWait();
    return next(mutex);
}

extern "C" int pthread_mutex_timedlock(pthread_mutex_t* mutex, const struct timespec* until)
{
    static std::atomic<int (*)(pthread_mutex_t*, const struct timespec*)> cache{nullptr};
    const auto next = TestSupport::Next(cache, "pthread_mutex_timedlock");
    TestSupport::CountWait();
    return next(mutex, until);
}

extern "C" int pthread_rwlock_rdlock(pthread_rwlock_t* lock)
{
    static std::atomic<int (*)(pthread_rwlock_t*)> cache{nullptr};
    const auto next = TestSupport::Next(cache, "pthread_rwlock_rdlock");
    TestSupport::CountWait();
    return next(lock);
}

extern "C" int pthread_rwlock_wrlock(pthread_rwlock_t* lock)
{
    static std::atomic<int (*)(pthread_rwlock_t*)> cache{nullptr};
    const auto next = TestSupport::Next(cache, "pthread_rwlock_wrlock");
    TestSupport::CountWait();
    return next(lock);
}

extern "C" int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    static std::atomic<int (*)(pthread_cond_t*, pthread_mutex_t*)> cache{nullptr};
    const auto next = TestSupport::Next(cache, "pthread_cond_wait");
    TestSupport::CountWait();
    return next(condition, mutex);
}

extern "C" int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* until)
{
    static std::atomic<int (*)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*)> cache{nullptr};
    const auto next = TestSupport::Next(cache, "pthread_cond_timedwait");
    TestSupport::CountWait();
    return next(condition, mutex, until);
}

// Counted even when the semaphore's value lets sem_wait return at once.
extern "C" int sem_wait(sem_t* semaphore)
{
    static std::atomic<int (*)(sem_t*)> cache{nullptr};
    const auto next = TestSupport::Next(cache, "sem_wait");
    TestSupport::CountWait();
    return next(semaphore);
}

// The file-system calls, counted and passed on.

namespace
{
    bool TakesMode(int flags)
    {
        // open reads a third mode argument only when it creates a file, with O_CREAT or O_TMPFILE,
        // and reading a variadic argument that was not passed is undefined, so the open functions
        // below fetch the mode only then; O_TMPFILE includes the O_DIRECTORY bit, so the whole
        // mask is compared and a plain O_DIRECTORY open does not count as taking a mode.
        return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    }
}

// Defines an extern "C" function of the given name and parameters that counts a file call and
// passes its arguments to the next definition; the last argument repeats the exception
// specification the C library headers give that function, noexcept for the stat family, access,
// realpath and readlink, none for fopen and opendir.
#define TANDOR_COUNTED_CALL(result, name, parameters, arguments, exceptions)                                     \
    extern "C" result name parameters exceptions                                                                 \
    {                                                                                                            \
        static std::atomic<result(*) parameters> cache{nullptr};                                               \
        const auto next = TestSupport::Next(cache, #name);                                                       \
        TestSupport::CountFileCall();                                                                            \
        return next arguments;                                                                                   \
    }

// Both the plain and the 64-bit names are defined, so a call is counted under whichever name the
// caller was built to use.
TANDOR_COUNTED_CALL(int, stat, (const char* path, struct stat* status), (path, status), noexcept)
TANDOR_COUNTED_CALL(int, lstat, (const char* path, struct stat* status), (path, status), noexcept)
TANDOR_COUNTED_CALL(int, fstatat, (int folder, const char* path, struct stat* status, int flags),
                    (folder, path, status, flags), noexcept)
TANDOR_COUNTED_CALL(int, stat64, (const char* path, struct stat64* status), (path, status), noexcept)
TANDOR_COUNTED_CALL(int, lstat64, (const char* path, struct stat64* status), (path, status), noexcept)
TANDOR_COUNTED_CALL(int, fstatat64, (int folder, const char* path, struct stat64* status, int flags),
                    (folder, path, status, flags), noexcept)
TANDOR_COUNTED_CALL(int, access, (const char* path, int mode), (path, mode), noexcept)
TANDOR_COUNTED_CALL(int, faccessat, (int folder, const char* path, int mode, int flags), (folder, path, mode, flags),
                    noexcept)
TANDOR_COUNTED_CALL(char*, realpath, (const char* path, char* resolved), (path, resolved), noexcept)
TANDOR_COUNTED_CALL(ssize_t, readlink, (const char* path, char* buffer, size_t size), (path, buffer, size), noexcept)
TANDOR_COUNTED_CALL(FILE*, fopen, (const char* path, const char* mode), (path, mode), )
TANDOR_COUNTED_CALL(FILE*, fopen64, (const char* path, const char* mode), (path, mode), )
TANDOR_COUNTED_CALL(DIR*, opendir, (const char* path), (path), )

#undef TANDOR_COUNTED_CALL

#define TANDOR_COUNTED_OPEN(name)                                                                                \
    extern "C" int name(const char* path, int flags, ...)                                                        \
    {                                                                                                            \
        static std::atomic<int (*)(const char*, int, ...)> cache{nullptr};                                      \
        const auto next = TestSupport::Next(cache, #name);                                                       \
        TestSupport::CountFileCall();                                                                            \
        if (!TakesMode(flags))                                                                                   \
            return next(path, flags);                                                                            \
        va_list arguments;                                                                                       \
        va_start(arguments, flags);                                                                              \
        const mode_t mode = va_arg(arguments, mode_t);                                                           \
        va_end(arguments);                                                                                       \
        return next(path, flags, mode);                                                                          \
    }

TANDOR_COUNTED_OPEN(open)
TANDOR_COUNTED_OPEN(open64)

#undef TANDOR_COUNTED_OPEN

#define TANDOR_COUNTED_OPENAT(name)                                                                              \
    extern "C" int name(int folder, const char* path, int flags, ...)                                            \
    {                                                                                                            \
        static std::atomic<int (*)(int, const char*, int, ...)> cache{nullptr};                                  \
        const auto next = TestSupport::Next(cache, #name);                                                       \
        TestSupport::CountFileCall();                                                                            \
        if (!TakesMode(flags))                                                                                   \
            return next(folder, path, flags);                                                                    \
        va_list arguments;                                                                                       \
        va_start(arguments, flags);                                                                              \
        const mode_t mode = va_arg(arguments, mode_t);                                                           \
        va_end(arguments);                                                                                       \
        return next(folder, path, flags, mode);                                                                  \
    }

TANDOR_COUNTED_OPENAT(openat)
TANDOR_COUNTED_OPENAT(openat64)

#undef TANDOR_COUNTED_OPENAT
