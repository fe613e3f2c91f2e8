#pragma once

#include <boost/shared_ptr.hpp>

class AHardwareFile;

namespace D2Urod
{
    class Instrument;
    class InstrumentLayer;
    class InstrumentList;
    class Sample;
}

// The engine facade's instrument layers and kit entries (see Core.h). Samples are loaded
// before the engine lock is taken; the lock is held only for the swap.
namespace Core
{
    // Puts a new layer holding the empty sample into slot 0 … 15; false, changing nothing,
    // for an empty instrument, a slot above 15 or an empty sample that does not load.
    bool AddLayerToInstrument(const boost::shared_ptr<D2Urod::Instrument>& instrument, unsigned long slot);
    // Empties every slot of the instrument holding this very layer, under the engine lock (the
    // audio thread reads the slots while notes of the instrument sound). The layer, and its
    // sample, are let go after the lock, on the calling thread. False for an empty argument.
    bool RemoveLayerFromInstrument(const boost::shared_ptr<D2Urod::Instrument>& instrument,
                                   const boost::shared_ptr<D2Urod::InstrumentLayer>& layer);
    // Loads the file and makes it the layer's sample; false, changing nothing, for an empty
    // layer or a file that does not load.
    bool SetLayerSample(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer, const AHardwareFile& file);
    // The sample of the layer in the slot, or an empty pointer.
    boost::shared_ptr<D2Urod::Sample> GetInstrumentLayerSample(const boost::shared_ptr<D2Urod::Instrument>& instrument,
                                                               unsigned long slot);
    // Removes the kit's instrument for the note; false for a kit without instrument list.
    bool DeleteKitInstrumentForNote(D2Urod::InstrumentList* kit, int note);
}
