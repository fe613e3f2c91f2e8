/*
 * Implements kit copying, file naming, unreadable-sample bookkeeping and note-level access to the
 * engine's instrument list. Every note lookup goes through InstrumentForNote, which yields an
 * empty pointer for a kit without a list or a note outside 0 to 127. The sample checks and loading
 * call it without creating instruments. loadSamplesForNote fills missing samples through
 * AKitSampleLoader, reconciles each layer's frame range with its sample and records files that
 * exist but fail to load. A stream operator dumps the instrument list for debugging.
 */
#include "firmware/modes/model/kit/ADrumkit.h"

#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/model/InstrumentList.h"
#include "engine/samples/Sample.h"
#include "base/errors/AAllocationException.h"
#include "firmware/modes/model/kit/AKitSampleLoader.h"

#include <algorithm>
#include <new>
#include <string>

const std::string ADrumkit::kDrumkitsLocation = "/drumkits/";

namespace
{
    bool NoteInRange(long note)
    {
        // A negative int note, or one above 127, is rejected before it is cast to the unsigned key
        // the list uses.
        return note >= 0 && note <= ADrumkit::kHighestNote;
    }

    bool SlotInRange(int slot)
    {
        // Valid slots are 0 up to MAX_LAYERS minus 1.
        return slot >= 0 && slot < D2Urod::Instrument::MAX_LAYERS;
    }
}

ADrumkit::ADrumkit()
{
    // The count is the creator's reference.
    AddRef();
}

// Calls the base class's default constructor rather than its copy constructor, so the copy gets a
// fresh reference count instead of the other's. fInternalName and fDamaged keep their defaults.
ADrumkit::ADrumkit(const ADrumkit& other)
    : D2Urod::ARefCountedObject(),
      fInstrumentList(other.fInstrumentList ? new D2Urod::InstrumentList(*other.fInstrumentList) : nullptr),
      fAuthor(other.fAuthor),
      fInfo(other.fInfo),
      fWritable(other.fWritable),
      fUnreadableSamples(other.fUnreadableSamples),
      fFile(other.fFile)
{
    AddRef();
}

ADrumkit& ADrumkit::operator=(const ADrumkit& other)
{
    if (this == &other)
        return *this;
    // The list is built before any member changes, so a failed allocation leaves this kit as it
    // was.
    std::unique_ptr<D2Urod::InstrumentList> list(
        other.fInstrumentList ? new D2Urod::InstrumentList(*other.fInstrumentList) : nullptr);
    fInternalName = other.fInternalName;
    fInstrumentList = std::move(list);
    fAuthor = other.fAuthor;
    fInfo = other.fInfo;
    fWritable = other.fWritable;
    fUnreadableSamples = other.fUnreadableSamples;
    fFile = other.fFile;
    return *this;
}

ADrumkit::~ADrumkit() = default;

bool ADrumkit::SampleIsUnreadable(const AHardwareFile& file) const
{
    // A linear search using AHardwareFile equality.
    return std::find(fUnreadableSamples.begin(), fUnreadableSamples.end(), file) != fUnreadableSamples.end();
}

void ADrumkit::NoteUnreadableSample(const AHardwareFile& file)
{
    // Files with an empty relative path are ignored, and duplicates are dropped, so each file
    // appears once in first-met order.
    if (!file.GetRelativePath().empty() && !SampleIsUnreadable(file))
        fUnreadableSamples.push_back(file);
}

void ADrumkit::setInstrumentList(D2Urod::InstrumentList* list)
{
    // reset deletes the list held before and takes ownership of the new one.
    fInstrumentList.reset(list);
}

void ADrumkit::setName(const AHardwareFile& file)
{
    fFile = file;
    // The extension is rewritten only when it differs, for example "kit" becomes "tndk".
    if (fFile.GetFileExtension() != FileExtension())
        fFile.SetFileExtension(FileExtension());
}

boost::shared_ptr<D2Urod::Instrument> ADrumkit::InstrumentForNote(int note, bool create)
{
    if (!fInstrumentList || !NoteInRange(note))
        return boost::shared_ptr<D2Urod::Instrument>();
    boost::shared_ptr<D2Urod::Instrument> instrument = fInstrumentList->instrument_for_note(static_cast<unsigned>(note));
    // This returns an existing instrument, or the empty result when nothing is to be created.
    if (instrument || !create)
        return instrument;
    try
    {
        // The new instrument's id is the note in decimal, for example "36", with an empty name and
        // ADSR values 0, 0, 1, 1000.
        instrument.reset(new D2Urod::Instrument(std::to_string(note), std::string(),
                                                new D2Urod::ADSR(0.0f, 0.0f, 1.0f, 1000.0f)));
    }
    catch (const std::bad_alloc&)
    {
        // A bad_alloc is rethrown as the project's allocation exception.
        throw AAllocationException("KitInstrumentForNote - Failed to create new instrument");
    }
    fInstrumentList->add(instrument, static_cast<unsigned>(note));
    return instrument;
}

void ADrumkit::SetInstrumentForNote(const boost::shared_ptr<D2Urod::Instrument>& instrument, int note)
{
    if (!fInstrumentList || !instrument || !NoteInRange(note))
        return;
    const unsigned key = static_cast<unsigned>(note);
    // Replaces the instrument when the note already has one and otherwise adds it. The id is then
    // set to the note so it matches instruments made by InstrumentForNote.
    if (!fInstrumentList->replace_instrument_for_note(instrument, key))
        fInstrumentList->add(instrument, key);
    instrument->set_id(std::to_string(note));
}

bool ADrumkit::LayerHasSample(int note, int layer)
{
    if (!SlotInRange(layer))
        return false;
    // Passing false means a query never creates an instrument.
    boost::shared_ptr<D2Urod::Instrument> instrument = InstrumentForNote(note, false);
    if (!instrument)
        return false;
    const boost::shared_ptr<D2Urod::InstrumentLayer> slot = instrument->get_layer(layer);
    return slot && slot->get_sample();
}

bool ADrumkit::NoteHasLayers(int note)
{
    boost::shared_ptr<D2Urod::Instrument> instrument = InstrumentForNote(note, false);
    return instrument && instrument->HasLayers();
}

bool ADrumkit::samplesLoadedForNote(unsigned note)
{
    // Notes above 127 and notes without an instrument count as loaded, so callers skip them.
    if (note > static_cast<unsigned>(kHighestNote))
        return true;
    boost::shared_ptr<D2Urod::Instrument> instrument = InstrumentForNote(static_cast<int>(note), false);
    if (!instrument)
        return true;
    // Returns at the first layer that holds a sample. A note whose layers all lack samples, or
    // that has no layers, returns false.
    for (int slot = 0; slot < D2Urod::Instrument::MAX_LAYERS; ++slot)
    {
        const boost::shared_ptr<D2Urod::InstrumentLayer> layer = instrument->get_layer(slot);
        if (layer && layer->get_sample())
            return true;
    }
    return false;
}

bool ADrumkit::loadSamplesForNote(unsigned note)
{
    if (note > static_cast<unsigned>(kHighestNote))
        return true;
    boost::shared_ptr<D2Urod::Instrument> instrument = InstrumentForNote(static_cast<int>(note), false);
    if (!instrument)
        return true;
    // The loader is given the kit's file name, or the internal name when the kit has no file name.
    const std::string name = fFile.GetFileName().empty() ? fInternalName : fFile.GetFileName();
    bool loaded = false;
    for (int slot = 0; slot < D2Urod::Instrument::MAX_LAYERS; ++slot)
    {
        const boost::shared_ptr<D2Urod::InstrumentLayer> layer = instrument->get_layer(slot);
        // Empty slots and layers that already have a sample are skipped, so repeated calls load
        // only what is still missing.
        if (!layer || layer->get_sample())
            continue;
        const AHardwareFile file = layer->file();
        boost::shared_ptr<D2Urod::Sample> sample;
        if (AKitSampleLoader::Acceptable(file, name, static_cast<int>(note)))
            sample = AKitSampleLoader::Load(file, name, static_cast<int>(note));
        if (!sample)
        {
            // Only files that exist but would not load are recorded; a missing file stays silent.
            if (file.IsThere())
                NoteUnreadableSample(file);
            continue;
        }
        loaded = true;
        // A stored range is applied to the sample only when the end is positive and the start is
        // not negative. Either way, the sample's frames are then written back so the layer and its
        // sample agree.
        if (layer->get_end_frame() > 0 && layer->get_start_frame() >= 0)
        {
            sample->set_start_frame(static_cast<unsigned>(layer->get_start_frame()));
            sample->set_end_frame(static_cast<unsigned>(layer->get_end_frame()));
        }
        layer->set_start_frame(static_cast<int>(sample->get_start_frame()));
        layer->set_end_frame(static_cast<int>(sample->get_end_frame()));
        layer->set_sample(sample);
    }
    // This is false when every layer was already loaded or every load failed.
    return loaded;
}

std::ostream& operator<<(std::ostream& stream, ADrumkit& kit)
{
    stream << "START OF DRUMKIT INFO\n";
    D2Urod::InstrumentList* list = kit.getInstrumentList();
    // A kit with no list prints a size of 0 and no instruments.
    const unsigned size = list != nullptr ? list->get_size() : 0;
    stream << size << " = instrument list size\n";
    for (unsigned position = 0; position < size; ++position)
    {
        const boost::shared_ptr<D2Urod::Instrument> instrument = list->get(position);
        stream << static_cast<const void*>(instrument.get()) << " instrument pointer\n";
        if (!instrument)
            continue;
        bool sampled = false;
        // Stops after the first layer with a sample; id, name and volume are printed only for an
        // instrument where such a layer was found.
        for (int slot = 0; slot < D2Urod::Instrument::MAX_LAYERS && !sampled; ++slot)
        {
            const boost::shared_ptr<D2Urod::InstrumentLayer> layer = instrument->get_layer(slot);
            stream << static_cast<const void*>(layer.get()) << " layer ptr\n";
            const void* sample = layer ? static_cast<const void*>(layer->get_sample().get()) : nullptr;
            stream << sample << " sample ptr\n";
            sampled = sample != nullptr;
        }
        if (sampled)
        {
            stream << instrument->get_id() << " = instrument id\n";
            stream << instrument->get_name() << " = instrument name\n";
            stream << instrument->get_volume() << " = instrument volume\n";
        }
    }
    stream << "END OF DRUMKIT INFO\n\n\n\n";
    return stream;
}
