#pragma once

#include "engine/core/engine/Object.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <string>

namespace D2Urod
{
    class Note;

    // A named run of ticks holding notes, keyed by their tick inside the pattern. Several
    // notes may share a tick; they iterate in ascending tick order, notes of one tick in
    // insertion order. The pattern shares its notes.
    class Pattern : public Object
    {
    public:
        // The longest length the engine plays a pattern with (ticks); a longer one, or none,
        // counts as a bar of 192 ticks, and the song reader refuses longer sizes.
        static constexpr unsigned kMaxLength = 1u << 24;

        typedef std::multimap<int32_t, boost::shared_ptr<Note>> NoteMap;

        Pattern(const std::string& name, unsigned length);
        ~Pattern() override;

        const std::string& get_name() const { return m_sName; }
        void set_name(const std::string& name) { m_sName = name; }
        unsigned get_lenght() const { return m_nLength; }
        void set_lenght(unsigned length) { m_nLength = length; }

        // A new pattern (the caller owns it) with the same name, length and note objects.
        Pattern* copy() const;
        // A new pattern "Pattern" of 192 ticks without notes; the caller owns it.
        static Pattern* get_empty_pattern();

        void dump() const {}

        // Read and filled directly by the engine.
        NoteMap note_map;

    private:
        unsigned m_nLength = 0;
        std::string m_sName;
    };
}
