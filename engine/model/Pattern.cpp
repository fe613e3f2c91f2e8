/*
 * Builds patterns. A copy keeps the name and length and shares the source's note objects, because
 * the map holds shared pointers. The caller owns every new pattern.
 */
#include "engine/model/Pattern.h"

#include "engine/model/Note.h"

namespace D2Urod
{
Pattern::Pattern(const std::string& name, unsigned length)
{
    set_name(name);
    set_lenght(length);
}

Pattern::~Pattern() = default;

Pattern* Pattern::copy() const
{
    // The 192 given here is overwritten on the next line by the source's length.
    Pattern* pattern = new Pattern(m_sName, 192);
    pattern->set_lenght(m_nLength);
    pattern->note_map = note_map;
    return pattern;
}

Pattern* Pattern::get_empty_pattern()
{
    return new Pattern("Pattern", 192);
}
}
