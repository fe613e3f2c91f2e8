// Building notes of a kit from one sound: key spans and autochop.

#include "firmware/modes/model/kit/ADrumkit.h"

#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/samples/Sample.h"
#include "firmware/modes/model/sample/AutochopData.h"

#include <algorithm>
#include <cstdint>

namespace
{
    // Semitone bounds for a copied layer's pitch. The reader clamps a layer's "pitch" to the same
    // -24..24 range, so a keyspan result survives a save and reload unchanged.
    const float kLowestPitch = -24.0f;
    const float kHighestPitch = 24.0f;
}

// Puts the root note's instrument on every other note from first to last. Each note gets a new
// Instrument built from the root's, with each present layer's pitch moved by the note's distance
// from root in semitones. Any instrument already on those notes is replaced. If there is no
// instrument on root, nothing changes.
void ADrumkit::DoKeyspan(int root, int first, int last)
{
    const boost::shared_ptr<D2Urod::Instrument> source = InstrumentForNote(root, false);
    if (!source)
        return;
    // The range is clamped to notes 0..kHighestNote. If first ends up above last, the loop does
    // not run.
    first = std::max(first, 0);
    last = std::min(last, kHighestNote);
    for (int note = first; note <= last; ++note)
    {
        // The root keeps its own instrument and pitch.
        if (note == root)
            continue;
        boost::shared_ptr<D2Urod::Instrument> copy(new D2Urod::Instrument(*source));
        for (int slot = 0; slot < D2Urod::Instrument::MAX_LAYERS; ++slot)
        {
            const boost::shared_ptr<D2Urod::InstrumentLayer> layer = copy->get_layer(slot);
            if (!layer)
                continue;
            // Example: root 36 and layer pitch 2. Note 40 gives 2 + 4 = 6. Note 70 gives 36, which
            // is clamped to 24. Note 0 gives -34, which is clamped to -24.
            const float pitch = layer->get_pitch() + static_cast<float>(note - root);
            layer->set_pitch(std::min(kHighestPitch, std::max(kLowestPitch, pitch)));
        }
        SetInstrumentForNote(copy, note);
    }
}

// Slices the autochop sample at its beat points, one slice per note from firstNote upward,
// starting at beat index firstChop. Each slice copies the source note's layer and the chopped
// sample, then narrows the sample to run from one beat to the next. The source note's own
// instrument is changed in place; every other note gets a new instrument built from it. Any failed
// check below returns before anything changes.
void ADrumkit::DoAutochop(int source, int layer, const AutochopData* data, int firstChop, int firstNote,
                          int lastNote)
{
    if (data == nullptr || data->fBeats.empty() || !data->Sample())
        return;
    if (layer < 0 || layer >= D2Urod::Instrument::MAX_LAYERS)
        return;
    const boost::shared_ptr<D2Urod::Instrument> instrument = InstrumentForNote(source, false);
    if (!instrument)
        return;
    const boost::shared_ptr<D2Urod::InstrumentLayer> sourceLayer = instrument->get_layer(layer);
    if (!sourceLayer)
        return;
    // Rejected here because the size_t cast on the cursor below would turn a negative value into a
    // huge index.
    if (firstChop < 0)
        return;

    const D2Urod::Sample& chopped = *data->Sample();
    // Beat positions are relative to the chopped sample's start frame, so this offset turns them
    // into absolute frames.
    const uint64_t offset = chopped.get_start_frame();
    const size_t beats = data->fBeats.size();
    // The cursor advances once per note, so each note takes the next beat.
    size_t cursor = static_cast<size_t>(firstChop);
    firstNote = std::max(firstNote, 0);
    lastNote = std::min(lastNote, kHighestNote);
    // A slice per chop point; when the points run out, the remaining notes are left alone.
    for (int note = firstNote; note <= lastNote && cursor < beats; ++note)
    {
        const boost::shared_ptr<D2Urod::Instrument> target =
            note == source ? instrument : boost::shared_ptr<D2Urod::Instrument>(new D2Urod::Instrument(*instrument));
        boost::shared_ptr<D2Urod::InstrumentLayer> slice(new D2Urod::InstrumentLayer(*sourceLayer));
        boost::shared_ptr<D2Urod::Sample> sample(new D2Urod::Sample(chopped));

        // Example: beats {0, 1000, 3000}, offset 500, firstChop 1. The first note gets frames
        // 1500..3500. The next note gets 3500 up to the sample's end frame. The loop then stops
        // with the cursor at 3.
        const uint64_t start = data->fBeats[cursor] + offset;
        ++cursor;
        // The last beat has no next point, so its slice runs to the chopped sample's end frame.
        const uint64_t end = cursor < beats ? data->fBeats[cursor] + offset : chopped.get_end_frame();
        // The sample refuses a range that is empty, reversed or beyond its frames.
        if (start < end && end <= sample->get_total_frames())
            sample->set_start_end_frame(static_cast<unsigned>(start), static_cast<unsigned>(end));

        slice->set_sample(sample);
        // The layer's frame points come from the sample, so they match it even when the range
        // above was refused.
        slice->set_start_frame(static_cast<int>(sample->get_start_frame()));
        slice->set_end_frame(static_cast<int>(sample->get_end_frame()));
        // Only the chosen layer slot is replaced; the target's other layers stay as copied.
        target->set_layer(slice, static_cast<unsigned>(layer));
        SetInstrumentForNote(target, note);
    }
}

// Compares, on one layer, the sample files of two notes as AHardwareFile values. A missing
// instrument, layer or sample on both sides counts as the same. Missing on just one side counts as
// different. The same note is true without any lookup.
bool ADrumkit::LayerHasSameSample(int noteA, int noteB, int layer)
{
    if (noteA == noteB)
        return true;
    const boost::shared_ptr<D2Urod::Instrument> a = InstrumentForNote(noteA, false);
    const boost::shared_ptr<D2Urod::Instrument> b = InstrumentForNote(noteB, false);
    if (!a || !b)
        return !a && !b;
    const boost::shared_ptr<D2Urod::InstrumentLayer> layerA = a->get_layer(layer);
    const boost::shared_ptr<D2Urod::InstrumentLayer> layerB = b->get_layer(layer);
    if (!layerA || !layerB)
        return !layerA && !layerB;
    const boost::shared_ptr<D2Urod::Sample>& sampleA = layerA->get_sample();
    const boost::shared_ptr<D2Urod::Sample>& sampleB = layerB->get_sample();
    if (!sampleA || !sampleB)
        return !sampleA && !sampleB;
    return static_cast<const AHardwareFile&>(sampleA->GetFile()) ==
           static_cast<const AHardwareFile&>(sampleB->GetFile());
}
