#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Pages of N soft-key handlers that turn through a list. Slots past the end of the list show
// the default handler. The layout owns neither the handlers nor the default handler (they are
// static objects of the mode's unit); a mode fills it once, in page order, padding a group
// that does not fill its page with its blank handler.
template <class T, int N>
class ASoftKeyLayout
{
public:
    explicit ASoftKeyLayout(const T* defaultHandler) : fDefaultHandler(defaultHandler) {}

    int HandlersPerPage() const { return N; }
    // The slots per page that turn through the list: all of them.
    int VariableSlotCount() const { return N; }
    std::size_t HandlerCount() const { return fHandlers.size(); }

    void AppendHandler(const T* handler) { fHandlers.push_back(handler); }

    template <class Iterator>
    void AppendHandlers(Iterator first, Iterator last)
    {
        for (; first != last; ++first)
            fHandlers.push_back(*first);
    }

    void ClearHandlers() { fHandlers.clear(); }

    // The handler of a slot on a page: null for a slot past N - 1, the default handler past
    // the end of the list (and for a negative page).
    const T* HandlerAt(int page, unsigned long slot) const
    {
        if (slot > static_cast<unsigned long>(N - 1))
            return nullptr;
        if (page < 0)
            return fDefaultHandler;
        const uint64_t index = static_cast<uint64_t>(page) * VariableSlotCount() + slot;
        if (index < fHandlers.size())
            return fHandlers[static_cast<std::size_t>(index)];
        return fDefaultHandler;
    }

    // Pages needed for the list, rounded up: 0 for an empty list.
    unsigned long PageCount() const
    {
        return static_cast<unsigned long>((fHandlers.size() + VariableSlotCount() - 1) / VariableSlotCount());
    }

    // The first slot from `slot` upwards whose handler satisfies the predicate, or N when none
    // does. A start outside 0..N - 1 is answered unchanged.
    template <class Predicate>
    int FindNextSoftKeyIf(int slot, const Predicate& predicate, int page) const
    {
        if (slot < 0 || slot > N - 1)
            return slot;
        while (slot <= N - 1 && !predicate(HandlerAt(page, static_cast<unsigned long>(slot))))
            ++slot;
        return slot;
    }

    // The first slot from `slot` downwards whose handler satisfies the predicate, or N when none
    // does. A start outside 0..N - 1 is answered unchanged.
    template <class Predicate>
    int FindPreviousSoftKeyIf(int slot, const Predicate& predicate, int page) const
    {
        if (slot < 0 || slot > N - 1)
            return slot;
        while (slot >= 0 && !predicate(HandlerAt(page, static_cast<unsigned long>(slot))))
            --slot;
        return slot < 0 ? N : slot;
    }

private:
    const T* fDefaultHandler;
    std::vector<const T*> fHandlers;
};
