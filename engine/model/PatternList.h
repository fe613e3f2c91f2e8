#pragma once

#include "engine/core/engine/Object.h"

#include <vector>

namespace D2Urod
{
    class Pattern;

    // An ordered list of pattern pointers; it may hold a pointer more than once, and null.
    // A PatternList owns its patterns: destroying it deletes every distinct pattern it still
    // holds, once. A list that only names patterns owned elsewhere is a PatternListView,
    // which deletes none. clear, del and replace never delete a pattern.
    class PatternList : public Object
    {
    public:
        PatternList() = default;
        PatternList(const PatternList&) = delete;
        PatternList& operator=(const PatternList&) = delete;
        ~PatternList() override;

        unsigned get_size() const { return static_cast<unsigned>(m_list.size()); }
        // Null when the index is outside 0 .. size-1.
        Pattern* get(int index) const;
        void add(Pattern* pattern);
        // Removes the slot at the index (below the size).
        void del(unsigned index);
        // Removes the first slot holding the pattern and returns it; null when absent.
        Pattern* del(Pattern* pattern);
        // Puts the pattern into the slot at the index (below the size).
        void replace(Pattern* pattern, unsigned index);
        // Index of the first slot holding the pattern; -1 when absent.
        int index_of(Pattern* pattern) const;
        void clear() { m_list.clear(); }
        // Room for that many slots, so adding up to it allocates nothing.
        void reserve(unsigned count) { m_list.reserve(count); }
        unsigned capacity() const { return static_cast<unsigned>(m_list.capacity()); }

    private:
        std::vector<Pattern*> m_list;
    };
}
