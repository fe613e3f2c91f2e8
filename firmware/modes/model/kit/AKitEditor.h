#pragma once

class ADrumkit;

// What kit mode offers a mode that opens it as a child on a kit object of its own (pattern
// mode, on the kit its current track plays).
class AKitEditor
{
public:
    AKitEditor() = default;

    // Takes a reference of its own on the kit and makes it current; false for null.
    virtual bool LockWithKit(ADrumkit* kit) = 0;

protected:
    // Never deleted through the interface.
    ~AKitEditor() = default;
    AKitEditor(const AKitEditor&) = default;
    AKitEditor& operator=(const AKitEditor&) = default;
};
