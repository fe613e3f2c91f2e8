#pragma once

#include <cstdint>

// Maps a property index of a mode controller onto the member function of its screen that
// selects the element standing for the property (called with true). A table of these is
// searched for an index with operator==.
template <class Screen>
struct AScreenPropertyInfo
{
    int32_t fPropertyIndex;
    void (Screen::*fSelect)(bool);

    bool operator==(int index) const { return fPropertyIndex == index; }
};
