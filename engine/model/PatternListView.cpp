#include "engine/model/PatternListView.h"

namespace D2Urod
{
PatternListView::~PatternListView()
{
    // Emptied before the list's own destructor runs, which then deletes nothing.
    clear();
}

void PatternListView::assign(const PatternList& other)
{
    clear();
    for (unsigned i = 0; i < other.get_size(); ++i)
        add(other.get(static_cast<int>(i)));
}
}
