#pragma once

#include <boost/shared_ptr.hpp>

namespace D2Urod
{
    class Note;
}

namespace Core
{
    // A track's Mixx strip as the engine applies it to a note: plain values, already
    // normalised by the firmware's Mixx.
    struct MixxParameters
    {
        float level = 1.0f;       // scales the velocity
        float pan = 1.0f;         // scales the right pan; the left is 0.5 minus the right
        float freakSend = 0.0f;   // track effect send 2
        float delaySend = 0.0f;   // track effect send 1
        float verbSend = 0.0f;    // track effect send 0
        int filterMode = 0;
        float filterParams[2] = {0.0f, 0.0f};  // 0 ... 1

        // Sets the strip's level, pan, sends and filter on the note; nothing for none.
        void ApplyToNote(const boost::shared_ptr<D2Urod::Note>& note) const;
    };
}
