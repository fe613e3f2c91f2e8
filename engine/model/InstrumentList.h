#pragma once

#include "engine/core/engine/Object.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>

namespace D2Urod
{
    class Instrument;

    // Maps note numbers to instruments and back. Callers keep a note to at most one
    // instrument and an instrument at one note; a mapped note is changed with
    // replace_instrument_for_note.
    class InstrumentList : public Object
    {
    public:
        InstrumentList() = default;
        // Deep copy: every instrument copied, at the same note.
        InstrumentList(const InstrumentList& other);
        InstrumentList& operator=(const InstrumentList&) = delete;
        ~InstrumentList() override;

        unsigned get_size() const { return static_cast<unsigned>(m_forward.size()); }

        // Puts the instrument at the note (replacing what was there) and gives it the
        // note's number as its id.
        void add(const boost::shared_ptr<Instrument>& instrument, unsigned note);
        // Puts the instrument at the next note number: 0 on an empty list, else one above
        // the highest mapped note.
        void add(const boost::shared_ptr<Instrument>& instrument);

        // The instrument at position i in ascending note order; empty when i >= size.
        boost::shared_ptr<Instrument> get(unsigned i) const;
        boost::shared_ptr<Instrument> instrument_for_note(unsigned note) const;
        // The same instrument when the list holds it, else empty.
        boost::shared_ptr<Instrument> find(const boost::shared_ptr<Instrument>& instrument) const;

        // Removes the note's entry; an unmapped note changes nothing.
        void del_instrument_for_note(int note);
        void del(int note) { del_instrument_for_note(note); }

        // When the note is mapped, puts the new instrument there and answers true; else
        // changes nothing and answers false.
        bool replace_instrument_for_note(const boost::shared_ptr<Instrument>& instrument, unsigned note);
        bool replace(const boost::shared_ptr<Instrument>& instrument, unsigned note)
        {
            return replace_instrument_for_note(instrument, note);
        }

    private:
        std::map<uint32_t, boost::shared_ptr<Instrument>> m_forward;
        std::map<boost::shared_ptr<Instrument>, uint32_t> m_reverse;
    };
}
