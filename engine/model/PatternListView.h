#pragma once

#include "engine/model/PatternList.h"

namespace D2Urod
{
    // A pattern list that only names patterns owned elsewhere (by the song's pattern list):
    // the song's sequence positions and the engine's current and next patterns. Destroying
    // it deletes no pattern.
    class PatternListView : public PatternList
    {
    public:
        PatternListView() = default;
        ~PatternListView() override;

        // Makes this list name the same patterns as `other`, in order.
        void assign(const PatternList& other);
    };
}
