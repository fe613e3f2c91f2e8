#pragma once

// Installs an object for the floors below the firmware object while a test runs, and removes
// it again when it goes out of scope (only while it is still the one installed).
//   ScopedInstall<ASystemSettings> settings(&fSettings);
template <class T>
class ScopedInstall
{
public:
    explicit ScopedInstall(T* object) : fObject(object) { T::Install(object); }
    ~ScopedInstall() { T::Uninstall(fObject); }
    ScopedInstall(const ScopedInstall&) = delete;
    ScopedInstall& operator=(const ScopedInstall&) = delete;

private:
    T* fObject;
};
