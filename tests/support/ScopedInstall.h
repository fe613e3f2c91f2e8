#pragma once

// Installs an object for the floors below the firmware object while a test runs, and removes
// it again when it goes out of scope (only while it is still the one installed); the one it
// replaced, if any, is installed again.
//   ScopedInstall<ASystemSettings> settings(&fSettings);
template <class T>
class ScopedInstall
{
public:
    explicit ScopedInstall(T* object) : fObject(object), fPrevious(T::Installed()) { T::Install(object); }
    ~ScopedInstall()
    {
        if (T::Installed() != fObject)
            return;
        T::Uninstall(fObject);
        if (fPrevious != nullptr && fPrevious != fObject)
            T::Install(fPrevious);
    }
    ScopedInstall(const ScopedInstall&) = delete;
    ScopedInstall& operator=(const ScopedInstall&) = delete;

private:
    T* fObject;
    T* fPrevious;
};
