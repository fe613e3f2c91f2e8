#pragma once

#include <atomic>

// The one object of a kind that the firmware installs at start-up for the floors below it
// (null before, and after it is removed). Any thread may read it.
template <class T>
class AInstalled
{
public:
    static T* Installed() { return sInstalled.load(std::memory_order_acquire); }
    static void Install(T* object) { sInstalled.store(object, std::memory_order_release); }
    // Removes it only while it is the one installed.
    static void Uninstall(T* object)
    {
        T* expected = object;
        sInstalled.compare_exchange_strong(expected, nullptr);
    }

private:
    static inline std::atomic<T*> sInstalled{nullptr};
};
