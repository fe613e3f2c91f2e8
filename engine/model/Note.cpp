/*
 * A note keeps its instrument, a current layer and one play record per layer slot, holding the
 * read position, a copy of the layer's filter and a track filter. Init resets the play state and
 * rebuilds the records through set_instrument. Per-layer queries go through InfoForLayer, which
 * matches the layer pointer against the valid records. Storage comes from AObjectPoolStorage.
 * Plain new takes unpooled storage, delete passes every note to Release, and copy takes a slot
 * from the source note's pool storage when it has one.
 */
#include "engine/model/Note.h"

#include "engine/core/realtime/AObjectPoolStorage.h"
#include "engine/samples/Sample.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace D2Urod
{
Note::Note()
    : m_envelope(0.0f, 0.0f, 1.0f, 1000.0f)
{
}

Note::Note(const boost::shared_ptr<Instrument>& instrument, const boost::shared_ptr<InstrumentLayer>& layer,
           unsigned position, float velocity, float pan_l, float pan_r, int length, float pitch)
    : Note()
{
    Init(instrument, layer, position, velocity, pan_l, pan_r, length, pitch);
}

Note::Note(const Note* other)
    : Note()
{
    // Only the fields Init takes are copied; frames rendered, track number and track sends start
    // fresh.
    Init(other->m_pInstrument, other->m_pLayer, other->m_nPosition, other->m_fVelocity, other->m_fPanL,
         other->m_fPanR, other->m_nLength, other->m_fPitch);
}

Note::~Note() = default;

void Note::Init(const boost::shared_ptr<Instrument>& instrument, const boost::shared_ptr<InstrumentLayer>& layer,
                unsigned position, float velocity, float pan_l, float pan_r, int length, float pitch)
{
    m_fFramesRendered = 0.0f;
    m_nTimingOffset = 0;
    m_nPosition = position;
    m_fVelocity = velocity;
    m_nTrackNumber = -1;
    m_nStartFrame = 0;
    m_nFrameOffset = 0;

    set_pan_l(pan_l);
    set_pan_r(pan_r);
    set_lenght(length);

    // set_instrument returns early for an empty instrument. The loop below then clears every valid
    // flag and zeroes every read position, including slots that set_instrument skipped.
    set_instrument(instrument);
    set_layer(layer);
    set_pitch(pitch);

    for (int i = 0; i < MAX_LAYERS; ++i)
    {
        m_layerInfo[i].valid = instrument && instrument->ValidLayer(i);
        m_layerInfo[i].framePosition = 0.0f;
    }
    // A reused pooled note does not keep the previous note's track sends.
    std::fill(std::begin(m_fTrackEffectSends), std::end(m_fTrackEffectSends), 1.0f);
}

void Note::set_velocity(float velocity)
{
    // For example, 1.3 is stored as 1 and -0.2 is stored as 0.
    m_fVelocity = std::min(1.0f, std::max(0.0f, velocity));
}

void Note::set_pan_l(float pan)
{
    m_fPanL = std::min(pan, 0.5f);
}

void Note::set_pan_r(float pan)
{
    m_fPanR = std::min(pan, 0.5f);
}

void Note::set_instrument(const boost::shared_ptr<Instrument>& instrument)
{
    m_pInstrument = instrument;
    if (!instrument)
        return;
    // A null envelope keeps the note's current one.
    if (const ADSR* envelope = instrument->get_adsr())
        m_envelope = *envelope;
    for (int i = 0; i < MAX_LAYERS; ++i)
    {
        LayerInfo& info = m_layerInfo[i];
        // A slot that is empty now ends up invalid, although its record keeps the old layer
        // pointer and filters.
        info.valid = false;
        const boost::shared_ptr<InstrumentLayer>& layer = instrument->get_layer(i);
        if (!layer)
            continue;
        info.valid = true;
        info.layer = layer;
        info.framePosition = 0.0f;
        // The record holds its own LowPassFilter object, separate from the one in the instrument's
        // layer.
        info.lowPassFilter = layer->get_low_pass_filter();
        // Each filled slot's track filter is set to mode 0; SetTrackFilterMode changes it later.
        info.trackFilter.SetMode(0);
    }
}

float Note::TrackEffectSend(unsigned i) const
{
    return i < MAX_FX ? m_fTrackEffectSends[i] : 0.0f;
}

void Note::SetTrackEffectSend(unsigned i, float level)
{
    if (i < MAX_FX)
        m_fTrackEffectSends[i] = level;
}

float Note::CombinedEffectSend(unsigned i) const
{
    if (i >= MAX_FX)
        return 0.0f;
    if (!m_pInstrument)
        return m_fTrackEffectSends[i];
    // For example, a track send of 0.5 and an instrument level of 0.9 give 0.45.
    return m_fTrackEffectSends[i] * m_pInstrument->get_fx_level(static_cast<int>(i));
}

Note::LayerInfo* Note::InfoForLayer(const boost::shared_ptr<InstrumentLayer>& layer)
{
    if (!layer)
        return nullptr;
    for (auto& info : m_layerInfo)
    {
        // The first match wins, so a layer held in two slots always resolves to the lower slot.
        if (info.valid && info.layer == layer)
            return &info;
    }
    return nullptr;
}

const Note::LayerInfo* Note::InfoForLayer(const boost::shared_ptr<InstrumentLayer>& layer) const
{
    // The non-const search only looks up and returns a record; it changes nothing.
    return const_cast<Note*>(this)->InfoForLayer(layer);
}

float Note::get_sample_frames_played(const boost::shared_ptr<InstrumentLayer>& layer) const
{
    const LayerInfo* info = InfoForLayer(layer);
    return info != nullptr ? info->framePosition : 0.0f;
}

float Note::get_layers_sample_frames_played_position() const
{
    return get_sample_frames_played(m_pLayer);
}

void Note::increment_layers_sample_position(float frames)
{
    // Nothing happens when the current layer has no valid record, for example when no layer is
    // set.
    if (LayerInfo* info = InfoForLayer(m_pLayer))
        info->framePosition += frames;
}

LowPassFilter* Note::get_low_pass_filter(const boost::shared_ptr<InstrumentLayer>& layer)
{
    LayerInfo* info = InfoForLayer(layer);
    return info != nullptr ? &info->lowPassFilter : nullptr;
}

AStereoMultiModeFilter* Note::get_track_filter(const boost::shared_ptr<InstrumentLayer>& layer)
{
    LayerInfo* info = InfoForLayer(layer);
    return info != nullptr ? &info->trackFilter : nullptr;
}

LowPassFilter* Note::get_layers_low_pass_filter()
{
    return get_low_pass_filter(m_pLayer);
}

AStereoMultiModeFilter* Note::get_track_layers_filter()
{
    return get_track_filter(m_pLayer);
}

template <typename Operation>
void Note::ForEachTrackFilter(Operation operation)
{
    if (!m_pInstrument)
        return;
    for (auto& info : m_layerInfo)
    {
        // Records marked valid but holding no layer pointer are skipped.
        if (info.valid && info.layer)
            operation(info.trackFilter);
    }
}

void Note::SetTrackFilterMode(int mode)
{
    ForEachTrackFilter([mode](AStereoMultiModeFilter& filter) { filter.SetMode(mode); });
}

void Note::SetInitialTrackFilterParams(float frequency, float q)
{
    ForEachTrackFilter([=](AStereoMultiModeFilter& filter) { filter.SetInitialParams(frequency, q); });
}

void Note::OffsetTrackFilterParams(float frequency, float q, float gain)
{
    ForEachTrackFilter([=](AStereoMultiModeFilter& filter) { filter.OffsetParams(frequency, q, gain); });
}

void Note::OffsetTrackFilterParams(float frequency, float q)
{
    ForEachTrackFilter([=](AStereoMultiModeFilter& filter) { filter.OffsetParams(frequency, q); });
}

void Note::SetTrackFilterParams(float frequency, float q, float gain)
{
    ForEachTrackFilter([=](AStereoMultiModeFilter& filter) { filter.SetParams(frequency, q, gain); });
}

void Note::SetTrackFilterParams(float frequency, float q)
{
    ForEachTrackFilter([=](AStereoMultiModeFilter& filter) { filter.SetParams(frequency, q); });
}

void Note::reset_sample_positions()
{
    for (auto& info : m_layerInfo)
        reset_sample_position(info);
}

void Note::reset_sample_position(int i)
{
    if (i >= 0 && i < MAX_LAYERS)
        reset_sample_position(m_layerInfo[i]);
}

void Note::reset_sample_position(LayerInfo& info)
{
    if (!info.valid || !info.layer)
        return;
    const boost::shared_ptr<Sample>& sample = info.layer->get_sample();
    if (!sample)
    {
        info.framePosition = 0.0f;
        return;
    }
    // The length is computed in 64 bits so that a loop end below its start gives a negative length
    // rather than an unsigned wrap. For example, a loop from 100 to 1100 has length 1000.
    const auto loopLength = static_cast<float>(static_cast<int64_t>(sample->LoopEndFrame()) -
                                               static_cast<int64_t>(sample->LoopStartFrame()));
    if (info.framePosition >= loopLength)
        info.framePosition = std::round(info.framePosition - loopLength);
}

Note* Note::copy() const
{
    Note* note = nullptr;
    if (m_pHome != nullptr)
    {
        // Placement new builds the note in the slot and bypasses the class operator new, which
        // would take unpooled storage.
        void* slot = m_pHome->Take();
        // A dry pool gives null, with no fallback to the heap.
        if (slot == nullptr)
            return nullptr;
        note = ::new (slot) Note();
        note->m_pHome = m_pHome;
    }
    else
    {
        note = new Note();
    }
    note->Init(m_pInstrument, m_pLayer, m_nPosition, m_fVelocity, m_fPanL, m_fPanR, m_nLength, m_fPitch);
    return note;
}

void* Note::operator new(std::size_t size)
{
    // Every plain new takes unpooled storage, and m_pHome stays null.
    return AObjectPoolStorage::AllocateUnpooled(size);
}

void Note::operator delete(void* object)
{
    // Deletion through ADeleteNote or ReleaseRef reaches this function for pooled and heap notes
    // alike.
    AObjectPoolStorage::Release(object);
}
}
