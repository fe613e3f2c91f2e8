/*
 * Holds an instrument's sixteen shared layer slots, the envelope it owns and its atomic settings.
 * Copying gives the new instrument its own envelope and its own copy of each layer. A slot or send
 * index out of range is ignored on write and reads as empty or zero.
 */
#include "engine/model/Instrument.h"

#include "engine/model/InstrumentLayer.h"

namespace D2Urod
{
boost::shared_ptr<InstrumentLayer> Instrument::sBadLayer;

namespace
{
    // Send bus 2 starts at 0.9 and the others at 0; the constructor loads these into the atomic
    // levels.
    constexpr float kDefaultFxLevels[Instrument::MAX_FX] = {0.0f, 0.0f, 0.9f, 0.0f, 0.0f};
}

Instrument::Instrument(const std::string& id, const std::string& name, ADSR* adsr)
    : m_pADSR(adsr)
    , m_sName(name)
    , m_sId(id)
{
    for (int i = 0; i < MAX_FX; ++i)
        m_fFxLevel[i] = kDefaultFxLevels[i];
}

Instrument::Instrument(const Instrument& other)
    : Object()
    , m_pADSR(new ADSR(*other.m_pADSR))
    , m_bMuted(other.m_bMuted.load())
    , m_sName(other.m_sName)
    , m_fGain(other.m_fGain.load())
    , m_fVolume(other.m_fVolume.load())
    , m_fRandomPitchFactor(other.m_fRandomPitchFactor.load())
    , m_sId(other.m_sId)
    , m_sDrumkitName(other.m_sDrumkitName)
    , m_nMuteGroup(other.m_nMuteGroup.load())
    , m_nTriggerMode(other.m_nTriggerMode.load())
    , m_bWantsFlatten(other.m_bWantsFlatten)
{
    for (int i = 0; i < MAX_FX; ++i)
        m_fFxLevel[i] = other.m_fFxLevel[i].load();
    for (int i = 0; i < MAX_LAYERS; ++i)
    {
        // Empty slots stay empty, so ValidLayer and HasLayers answer the same on the copy as on
        // the source.
        if (other.m_layers[i])
            m_layers[i].reset(new InstrumentLayer(*other.m_layers[i]));
    }
}

Instrument::~Instrument() = default;

boost::shared_ptr<InstrumentLayer>& Instrument::get_layer(int i)
{
    // Every out-of-range index, such as -1 or 16, returns the same static empty pointer.
    if (i < 0 || i >= MAX_LAYERS)
        return sBadLayer;   // empty; callers only read it
    return m_layers[i];
}

void Instrument::set_layer(const boost::shared_ptr<InstrumentLayer>& layer, unsigned i)
{
    // The unsigned comparison also rejects negative values that a caller converted, since they
    // wrap to large numbers.
    if (i < static_cast<unsigned>(MAX_LAYERS))
        m_layers[i] = layer;
}

void Instrument::del_layer(const boost::shared_ptr<InstrumentLayer>& layer)
{
    if (!layer)
        return;
    // Hold the layer while slots let go of it: the argument may be one of them.
    const boost::shared_ptr<InstrumentLayer> doomed = layer;
    // One layer may sit in several slots, and every such slot is emptied.
    for (auto& slot : m_layers)
    {
        if (slot == doomed)
            slot.reset();
    }
}

bool Instrument::ValidLayer(int i) const
{
    return i >= 0 && i < MAX_LAYERS && static_cast<bool>(m_layers[i]);
}

bool Instrument::HasLayers() const
{
    for (const auto& slot : m_layers)
    {
        if (slot)
            return true;
    }
    return false;
}

void Instrument::set_adsr(ADSR* adsr)
{
    // Resetting with the envelope already held would delete it and leave a dangling pointer, so
    // that case is skipped.
    if (adsr != m_pADSR.get())
        m_pADSR.reset(adsr);
}

float Instrument::get_fx_level(int index) const
{
    return (index >= 0 && index < MAX_FX) ? m_fFxLevel[index].load() : 0.0f;
}

void Instrument::set_fx_level(float level, int index)
{
    if (index >= 0 && index < MAX_FX)
        m_fFxLevel[index] = level;
}
}
