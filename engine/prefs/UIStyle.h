/*
 * Declares a plain holder of interface colours in two groups, one for the song editor and one for
 * the pattern editor. It has no behaviour of its own: callers read and write the public fields
 * directly.
 */
#pragma once

#include "engine/core/engine/Object.h"
#include "engine/prefs/D2RGBColor.h"

namespace D2Urod
{
    // The interface colours the preferences file can hold; every colour starts (-1, -1, -1).
    class UIStyle : public Object
    {
    public:
        UIStyle() = default;
        ~UIStyle() override = default;

        D2RGBColor m_songEditor_backgroundColor;
        D2RGBColor m_songEditor_alternateRowColor;
        D2RGBColor m_songEditor_selectedRowColor;
        D2RGBColor m_songEditor_lineColor;
        D2RGBColor m_songEditor_textColor;
        D2RGBColor m_songEditor_pattern1Color;

        // The pattern editor adds a note colour and five numbered line colours to its general line
        // colour.
        D2RGBColor m_patternEditor_backgroundColor;
        D2RGBColor m_patternEditor_alternateRowColor;
        D2RGBColor m_patternEditor_selectedRowColor;
        D2RGBColor m_patternEditor_textColor;
        D2RGBColor m_patternEditor_noteColor;
        D2RGBColor m_patternEditor_lineColor;
        D2RGBColor m_patternEditor_line1Color;
        D2RGBColor m_patternEditor_line2Color;
        D2RGBColor m_patternEditor_line3Color;
        D2RGBColor m_patternEditor_line4Color;
        D2RGBColor m_patternEditor_line5Color;
    };
}
