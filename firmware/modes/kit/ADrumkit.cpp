/*
 * Keeps a drum kit's instrument list, finds or on request creates an instrument for a MIDI note,
 * and deletes kit files from disk.
 */
#include "firmware/modes/kit/ADrumkit.h"

#include "engine/model/Instrument.h"
#include "engine/model/InstrumentList.h"
#include "engine/sampler/ADSR.h"
#include "firmware/core/AFileException.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

ADrumkit::ADrumkit() = default;

ADrumkit::~ADrumkit() = default;

void ADrumkit::setInstrumentList(D2Urod::InstrumentList* list)
{
    // The unique_ptr deletes any list held before.
    fInstrumentList.reset(list);
}

boost::shared_ptr<D2Urod::Instrument> ADrumkit::InstrumentForNote(int note, bool create)
{
    if (!fInstrumentList || note < 0 || note > kHighestNote)
        return boost::shared_ptr<D2Urod::Instrument>();
    boost::shared_ptr<D2Urod::Instrument> instrument = fInstrumentList->instrument_for_note(static_cast<unsigned>(note));
    if (!instrument && create)
    {
        // The new instrument is named by its note, so note 36 gives "36". The kit's list then
        // holds it at that note.
        instrument.reset(new D2Urod::Instrument(std::to_string(note), "", new D2Urod::ADSR(0.0f, 0.0f, 1.0f, 1000.0f)));
        fInstrumentList->add(instrument, static_cast<unsigned>(note));
    }
    return instrument;
}

void ADrumkit::removeDrumkit(const AHardwareFile& file)
{
    // The OS error text from errno goes into the exception message.
    if (::unlink(file.GetAbsolutePath().c_str()) != 0)
        throw AFileException("cannot delete " + file.GetRelativePath() + ": " + std::strerror(errno));
}
