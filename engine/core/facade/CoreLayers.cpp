/*
 * Changes an instrument's layers and samples in three steps: the sample is loaded without the
 * engine lock, the slot or sample is swapped under a FacadeLock, and the replaced object is
 * released after the lock. A load failure is pushed to the event queue as an error message and
 * gives false, leaving the instrument as it was.
 */
#include "engine/core/facade/Core.h"

#include "engine/core/facade/CoreAccess.h"
#include "engine/core/engine/EventQueue.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/model/InstrumentList.h"
#include "engine/samples/Sample.h"
#include "base/messages/AErrorMessage.h"
#include "base/errors/ATandorException.h"
#include "base/files/ASampleFile.h"
#include "base/files/AFileStore.h"
#include "platform/PlatformPaths.h"

namespace Core
{
namespace
{
    // The factory store's silent sample that new layers start with: the file manager's, or
    // the factory folder's when the engine runs without the firmware.
    ASampleFile EmptySampleFile()
    {
        // With a file store, the store's empty sample is used; otherwise a file is built from the
        // factory data folder, which is marked as mounted.
        if (const AFileStore* files = AFileStore::Current())
            return files->GetEmptySample();
        AFilesystem::MountInfo mount;
        mount.fMountPath = Platform::FactoryDataFolder();
        mount.fMounted = true;
        return ASampleFile(AHardwareFile("emptySample.wav", AFilesystem("factory", "Factory", mount, "")));
    }

    // The file's sample, or none; why a file does not load is shown as an engine error.
    boost::shared_ptr<D2Urod::Sample> LoadSample(const ASampleFile& file)
    {
        try
        {
            // Only ATandorException is caught here, and it becomes an empty pointer that callers
            // treat as failure; any other exception leaves the call.
            return boost::shared_ptr<D2Urod::Sample>(D2Urod::Sample::load(file));
        }
        catch (const ATandorException& error)
        {
            D2Urod::EventQueue::get_instance()->push_event(D2Urod::kEventError,
                                                           AEnvelope(new AErrorMessage(error.what())));
            return boost::shared_ptr<D2Urod::Sample>();
        }
    }
}

bool AddLayerToInstrument(const boost::shared_ptr<D2Urod::Instrument>& instrument, unsigned long slot)
{
    // The slot is unsigned, so any value of MAX_LAYERS or above is refused before the int cast,
    // including a negative number passed in.
    if (!instrument || slot >= static_cast<unsigned long>(D2Urod::Instrument::MAX_LAYERS))
        return false;
    const boost::shared_ptr<D2Urod::Sample> sample = LoadSample(EmptySampleFile());
    if (!sample)
        return false;
    boost::shared_ptr<D2Urod::InstrumentLayer> layer(new D2Urod::InstrumentLayer(sample));
    // The old layer (and its sample) goes after the lock is released.
    boost::shared_ptr<D2Urod::InstrumentLayer> old = instrument->get_layer(static_cast<int>(slot));
    {
        FacadeLock lock("Core::AddLayerToInstrument");
        // set_layer takes an unsigned slot while get_layer takes an int; both come from the
        // checked slot, so a value from 0 to MAX_LAYERS-1 fits either.
        instrument->set_layer(layer, static_cast<unsigned>(slot));
    }
    old.reset();
    return true;
}

bool RemoveLayerFromInstrument(const boost::shared_ptr<D2Urod::Instrument>& instrument,
                               const boost::shared_ptr<D2Urod::InstrumentLayer>& layer)
{
    if (!instrument || !layer)
        return false;
    // Held here, so the slots' shares never drop the last one under the lock.
    boost::shared_ptr<D2Urod::InstrumentLayer> doomed = layer;
    {
        FacadeLock lock("Core::RemoveLayerFromInstrument");
        instrument->del_layer(doomed);
    }
    doomed.reset();
    return true;
}

bool SetLayerSample(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer, const AHardwareFile& file)
{
    if (!layer)
        return false;
    const boost::shared_ptr<D2Urod::Sample> sample = LoadSample(ASampleFile(file));
    if (!sample)
        return false;
    // The old sample is kept alive across the swap, so if this is its last share, it is released
    // at old.reset below and not inside set_sample under the lock.
    boost::shared_ptr<D2Urod::Sample> old = layer->get_sample();
    {
        FacadeLock lock("Core::SetLayerSample");
        layer->set_sample(sample);
    }
    old.reset();
    return true;
}

boost::shared_ptr<D2Urod::Sample> GetInstrumentLayerSample(const boost::shared_ptr<D2Urod::Instrument>& instrument,
                                                           unsigned long slot)
{
    // Same range check as in AddLayerToInstrument; this read takes no lock.
    if (!instrument || slot >= static_cast<unsigned long>(D2Urod::Instrument::MAX_LAYERS))
        return boost::shared_ptr<D2Urod::Sample>();
    const boost::shared_ptr<D2Urod::InstrumentLayer>& layer = instrument->get_layer(static_cast<int>(slot));
    return layer ? layer->get_sample() : boost::shared_ptr<D2Urod::Sample>();
}

bool DeleteKitInstrumentForNote(D2Urod::InstrumentList* kit, int note)
{
    if (kit == nullptr)
        return false;
    // The note is passed on unchecked; what an unknown note does is left to the kit.
    kit->del_instrument_for_note(note);
    return true;
}
}
