/*
 * Keeps two maps that are updated together: note to instrument, ordered by note, and instrument to
 * note. Adding an instrument sets its id to the decimal note number. Removing a note or replacing
 * its instrument erases the reverse entry only while that entry still points at the note being
 * changed, so an instrument registered elsewhere keeps its own entry. The copy constructor
 * rebuilds both maps through add.
 */
#include "engine/model/InstrumentList.h"

#include "engine/model/Instrument.h"

#include <limits>
#include <string>

namespace D2Urod
{
InstrumentList::InstrumentList(const InstrumentList& other)
    : Object()
{
    for (const auto& entry : other.m_forward)
    {
        boost::shared_ptr<Instrument> copy(new Instrument(*entry.second));
        const auto reverse = other.m_reverse.find(entry.second);
        // The note comes from the reverse map when it holds the instrument, otherwise from the
        // forward key; when an instrument sits at only one note, both give the same number.
        const uint32_t note = reverse != other.m_reverse.end() ? reverse->second : entry.first;
        add(copy, note);
    }
}

InstrumentList::~InstrumentList()
{
    m_forward.clear();
    m_reverse.clear();
}

void InstrumentList::add(const boost::shared_ptr<Instrument>& instrument, unsigned note)
{
    if (!instrument)
        return;
    // For example, note 36 gives the id "36".
    instrument->set_id(std::to_string(note));
    auto existing = m_forward.find(note);
    // A different instrument is leaving this note; its reverse entry is dropped only if it still
    // names this note.
    if (existing != m_forward.end() && existing->second != instrument)
    {
        // The instrument that leaves this note no longer sits here.
        auto reverse = m_reverse.find(existing->second);
        if (reverse != m_reverse.end() && reverse->second == note)
            m_reverse.erase(reverse);
    }
    m_forward[note] = instrument;
    m_reverse[instrument] = note;
}

void InstrumentList::add(const boost::shared_ptr<Instrument>& instrument)
{
    uint32_t note = 0;
    if (!m_forward.empty())
    {
        // For example, notes {0, 4, 7} give 8; a gap below the highest note is not reused.
        const uint32_t highest = m_forward.rbegin()->first;
        if (highest < std::numeric_limits<uint32_t>::max())
            note = highest + 1;
        else
        {
            // Only when the highest key is the uint32 maximum does the search start at 0 and take
            // the first free number; for example, {0, 1, max} gives 2.
            while (m_forward.count(note) != 0)
                ++note;
        }
    }
    add(instrument, note);
}

boost::shared_ptr<Instrument> InstrumentList::get(unsigned i) const
{
    if (i >= m_forward.size())
        return boost::shared_ptr<Instrument>();
    auto it = m_forward.begin();
    // Advancing a map iterator walks i steps, so the cost grows with i.
    std::advance(it, i);
    return it->second;
}

boost::shared_ptr<Instrument> InstrumentList::instrument_for_note(unsigned note) const
{
    const auto it = m_forward.find(note);
    return it != m_forward.end() ? it->second : boost::shared_ptr<Instrument>();
}

boost::shared_ptr<Instrument> InstrumentList::find(const boost::shared_ptr<Instrument>& instrument) const
{
    return m_reverse.count(instrument) != 0 ? instrument : boost::shared_ptr<Instrument>();
}

void InstrumentList::del_instrument_for_note(int note)
{
    // A negative note wraps to a large key; for example, -1 looks up 4294967295.
    const auto it = m_forward.find(static_cast<uint32_t>(note));
    if (it == m_forward.end())
        return;
    const auto reverse = m_reverse.find(it->second);
    if (reverse != m_reverse.end() && reverse->second == static_cast<uint32_t>(note))
        m_reverse.erase(reverse);
    m_forward.erase(it);
}

bool InstrumentList::replace_instrument_for_note(const boost::shared_ptr<Instrument>& instrument, unsigned note)
{
    // Checking first means an unmapped note gains no entry.
    if (m_forward.count(note) == 0)
        return false;
    // Deleting first clears the old instrument's reverse entry; add then maps the new instrument
    // and sets its id.
    del_instrument_for_note(static_cast<int>(note));
    add(instrument, note);
    return true;
}
}
