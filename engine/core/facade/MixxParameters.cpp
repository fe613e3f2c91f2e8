/*
 * Applies a Mixx strip to a note: it scales the velocity by level and the right pan by pan,
 * derives the left pan, sets the three sends by index and then sets the filter.
 */
#include "engine/core/facade/MixxParameters.h"

#include "engine/model/Note.h"

namespace Core
{
void MixxParameters::ApplyToNote(const boost::shared_ptr<D2Urod::Note>& note) const
{
    if (!note)
        return;
    // A velocity of 0.8 with a level of 0.5 plays at 0.4.
    note->set_velocity(note->get_velocity() * level);
    note->set_pan_r(note->get_pan_r() * pan);
    // The left pan is set after the right so that it uses the scaled value.
    note->set_pan_l(0.5f - note->get_pan_r());
    note->SetTrackEffectSend(2, freakSend);
    note->SetTrackEffectSend(1, delaySend);
    note->SetTrackEffectSend(0, verbSend);
    note->SetTrackFilterMode(filterMode);
    note->SetInitialTrackFilterParams(filterParams[0], filterParams[1]);
}
}
