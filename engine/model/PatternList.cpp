/*
 * Keeps an ordered vector of pattern pointers. Lookup, removal and replacement only move pointers;
 * only the destructor deletes patterns.
 */
#include "engine/model/PatternList.h"

#include "engine/model/Pattern.h"

#include <algorithm>

namespace D2Urod
{
PatternList::~PatternList()
{
    // A pattern held in several slots must be deleted once, so nulls and repeats are filtered into
    // a distinct set first. For slots A, B, A, null, the patterns A and B are each deleted once.
    std::vector<Pattern*> distinct;
    for (Pattern* pattern : m_list)
    {
        if (pattern != nullptr && std::find(distinct.begin(), distinct.end(), pattern) == distinct.end())
            distinct.push_back(pattern);
    }
    m_list.clear();
    for (Pattern* pattern : distinct)
        delete pattern;
}

Pattern* PatternList::get(int index) const
{
    // A negative index is refused before the unsigned cast.
    if (index < 0 || static_cast<unsigned>(index) >= m_list.size())
        return nullptr;
    return m_list[static_cast<unsigned>(index)];
}

void PatternList::add(Pattern* pattern)
{
    m_list.push_back(pattern);
}

void PatternList::del(unsigned index)
{
    if (index < m_list.size())
        m_list.erase(m_list.begin() + index);
}

Pattern* PatternList::del(Pattern* pattern)
{
    const auto it = std::find(m_list.begin(), m_list.end(), pattern);
    if (it == m_list.end())
        return nullptr;
    m_list.erase(it);
    return pattern;
}

void PatternList::replace(Pattern* pattern, unsigned index)
{
    if (index < m_list.size())
        m_list[index] = pattern;
}

int PatternList::index_of(Pattern* pattern) const
{
    const auto it = std::find(m_list.begin(), m_list.end(), pattern);
    // The answer is the distance from the start to the first match. With the same pattern in slots
    // 1 and 3, the answer is 1.
    return it == m_list.end() ? -1 : static_cast<int>(it - m_list.begin());
}
}
