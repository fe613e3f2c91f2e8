/*
 * Declares a copyable record of one window's placement and visibility, filled in one call by set
 * or field by field.
 */
#pragma once

#include "engine/core/engine/Object.h"

namespace D2Urod
{
    // Position, size and visibility of one window, as the preferences file keeps them.
    class WindowProperties : public Object
    {
    public:
        WindowProperties() = default;
        WindowProperties(const WindowProperties&) = default;
        WindowProperties& operator=(const WindowProperties&) = default;
        ~WindowProperties() override = default;

        // Stores the values as given; nothing here checks for negative or zero sizes.
        void set(int nX, int nY, int nWidth, int nHeight, bool bVisible)
        {
            x = nX;
            y = nY;
            width = nWidth;
            height = nHeight;
            visible = bVisible;
        }

        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        // A default window sits at the origin with zero size but is visible.
        bool visible = true;
    };
}
