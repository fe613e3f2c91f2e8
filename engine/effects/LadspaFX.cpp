/*
 * Wraps one LADSPA descriptor taken from a library: load finds it by label, counts its ports,
 * makes a handle and builds one LadspaControlPort per control port. Every control connection is
 * kept by port index in m_controlConnections, so instantiateAt can wire a second handle exactly
 * like the first. Ports marked by restartOnChange are fed from copies in m_restartValues,
 * refreshed before each run, and a changed copy restarts the plug-in. Moving to a new rate or
 * restarting goes through instantiateAt, then exchangeHandle under the engine lock, then
 * releaseHandle on the old handle.
 */
#include "engine/effects/LadspaFX.h"

#include "engine/effects/ADynamicLibrary.h"
#include "engine/effects/BusCrossfade.h"
#include "engine/effects/LadspaControlPort.h"
#include "engine/effects/LadspaFXInfo.h"

#include <algorithm>
#include <cstring>

namespace D2Urod
{
namespace
{
    // The starting value a hint asks for, from bounds already settled.
    LADSPA_Data DefaultValue(LADSPA_PortRangeHintDescriptor hint, LADSPA_Data lower, LADSPA_Data upper)
    {
        // Example with bounds 0 and 100: LOW gives 25, MIDDLE 50 and HIGH 75. With no default hint
        // the value is 0, even when 0 lies outside the bounds.
        switch (hint & LADSPA_HINT_DEFAULT_MASK)
        {
        case LADSPA_HINT_DEFAULT_MINIMUM:
            return lower;
        case LADSPA_HINT_DEFAULT_LOW:
            return lower * 0.75f + upper * 0.25f;
        case LADSPA_HINT_DEFAULT_MIDDLE:
            return (lower + upper) / 2.0f;
        case LADSPA_HINT_DEFAULT_HIGH:
            return lower * 0.25f + upper * 0.75f;
        case LADSPA_HINT_DEFAULT_MAXIMUM:
            return upper;
        case LADSPA_HINT_DEFAULT_0:
            return 0.0f;
        case LADSPA_HINT_DEFAULT_1:
            return 1.0f;
        case LADSPA_HINT_DEFAULT_100:
            return 100.0f;
        case LADSPA_HINT_DEFAULT_440:
            return 440.0f;
        default:
            return 0.0f;
        }
    }
}

// The buffers are zero-filled by value-initialisation. The library is opened here, but a failure
// shows only later, when resolve returns null in load.
LadspaFX::LadspaFX(const std::string& libraryPath, const std::string& label)
    : m_pBuffer_L(new float[kBufferFrames]())
    , m_pBuffer_R(new float[kBufferFrames]())
    , m_sLibraryPath(libraryPath)
    , m_sLabel(label)
    , m_pLibrary(new ADynamicLibrary(libraryPath))
{
}

LadspaFX::~LadspaFX()
{
    // The handle is released, with deactivate when active, before the library is reset, because
    // the descriptor's functions belong to that library.
    if (m_pDescriptor != nullptr && m_handle != nullptr)
    {
        releaseHandle(m_handle, m_bActive);
        m_handle = nullptr;
    }
    m_pLibrary.reset();
    // The ports are owned by the instance; the linked second instance of a pair only points at the
    // first one's values.
    for (LadspaControlPort* port : inputControlPorts)
        delete port;
    for (LadspaControlPort* port : outputControlPorts)
        delete port;
    delete[] m_pBuffer_L;
    delete[] m_pBuffer_R;
}

LadspaFX* LadspaFX::load(const std::string& libraryPath, const std::string& label, long sampleRate)
{
    // The unique_ptr deletes the half-built instance on each early null return; release hands
    // ownership to the caller only on success.
    std::unique_ptr<LadspaFX> fx(new LadspaFX(libraryPath, label));
    auto function = reinterpret_cast<LADSPA_Descriptor_Function>(fx->m_pLibrary->resolve("ladspa_descriptor"));
    if (function == nullptr)
        return nullptr;

    const LADSPA_Descriptor* chosen = nullptr;
    // Descriptor indices are walked from 0 until the function returns null. The first descriptor
    // whose Label matches is used.
    for (unsigned long i = 0;; ++i)
    {
        const LADSPA_Descriptor* descriptor = function(i);
        if (descriptor == nullptr)
            break;
        if (descriptor->Label != nullptr && label == descriptor->Label)
        {
            chosen = descriptor;
            break;
        }
    }
    if (chosen == nullptr)
        return nullptr;

    fx->m_pDescriptor = chosen;
    fx->setPluginName(chosen->Name != nullptr ? chosen->Name : "");
    // A temporary LadspaFXInfo is used only to reuse its port counting and modulation-input rule.
    LadspaFXInfo counts("");
    counts.countPorts(*chosen);
    fx->m_nICPorts = counts.m_nICPorts;
    fx->m_nOCPorts = counts.m_nOCPorts;
    fx->m_nIAPorts = counts.m_nIAPorts;
    fx->m_nOAPorts = counts.m_nOAPorts;
    fx->m_nModulationInputs = counts.modulationInputs();
    // The silence buffer exists only for plug-ins with modulation inputs; connectAudio checks it
    // before use.
    if (fx->m_nModulationInputs > 0)
        fx->m_pSilence.reset(new float[kBufferFrames]());

    fx->m_nSampleRate = sampleRate;
    // With no instantiate function or a rate of 0 or less, the instance is still returned, but
    // without a handle. processFX then does nothing, and no connect_port calls are made.
    if (chosen->instantiate != nullptr && sampleRate > 0)
        fx->m_handle = chosen->instantiate(chosen, static_cast<unsigned long>(sampleRate));

    if (chosen->run_adding != nullptr)
    {
        fx->m_bRunAddingAvailable = true;
        // The gain is set only when a handle exists, since SetRunAddingGain checks for one.
        fx->SetRunAddingGain(1.0f);
    }
    fx->buildControlPorts();
    return fx.release();
}

// Sets an input port's bounds from the range hint. Example: upper bound 0.5 marked as a fraction
// of the sample rate, at 48000, gives 24000. An unbounded side defaults to 0 below and 1 above,
// and a toggle is always 0 to 1.
void LadspaFX::applyBounds(LadspaControlPort* port, long sampleRate) const
{
    const LADSPA_PortRangeHint& hint = m_pDescriptor->PortRangeHints[port->m_nPortIndex];
    const LADSPA_PortRangeHintDescriptor hints = hint.HintDescriptor;
    // Bounds marked as fractions of the sample rate are scaled to it, so that they are in
    // the units the port takes (a cutoff of "0 to 0.5 * rate" becomes hertz).
    const LADSPA_Data scale = LADSPA_IS_HINT_SAMPLE_RATE(hints) ? static_cast<LADSPA_Data>(sampleRate) : 1.0f;
    port->fLowerBound = LADSPA_IS_HINT_BOUNDED_BELOW(hints) ? hint.LowerBound * scale : 0.0f;
    port->fUpperBound = LADSPA_IS_HINT_BOUNDED_ABOVE(hints) ? hint.UpperBound * scale : 1.0f;
    if (LADSPA_IS_HINT_TOGGLED(hints))
    {
        port->fLowerBound = 0.0f;
        port->fUpperBound = 1.0f;
    }
}

void LadspaFX::buildControlPorts()
{
    const LADSPA_Descriptor* descriptor = m_pDescriptor;
    // Both vectors are indexed by port index. Entries for audio ports stay null (0) and are
    // skipped by instantiateAt.
    m_controlConnections.assign(descriptor->PortCount, nullptr);
    m_restartValues.assign(descriptor->PortCount, 0.0f);
    for (unsigned long i = 0; i < descriptor->PortCount; ++i)
    {
        const LADSPA_PortDescriptor kind = descriptor->PortDescriptors[i];
        if (!LADSPA_IS_PORT_CONTROL(kind))
            continue;
        const LADSPA_PortRangeHint& hint = descriptor->PortRangeHints[i];
        auto* port = new LadspaControlPort();
        port->sName = descriptor->PortNames != nullptr && descriptor->PortNames[i] != nullptr ? descriptor->PortNames[i] : "";
        port->m_nPortIndex = i;
        if (LADSPA_IS_PORT_INPUT(kind))
        {
            applyBounds(port, m_nSampleRate);
            if (LADSPA_IS_HINT_TOGGLED(hint.HintDescriptor))
            {
                port->isToggle = true;
                port->m_bIsInteger = true;
            }
            if (LADSPA_IS_HINT_INTEGER(hint.HintDescriptor))
                port->m_bIsInteger = true;
            // The default is derived after the bounds, so a rate-scaled range gives a rate-scaled
            // start value. A toggle also counts as an integer.
            port->fControlValue = DefaultValue(hint.HintDescriptor, port->fLowerBound, port->fUpperBound);
            inputControlPorts.push_back(port);
        }
        else
        {
            // Output bounds are not scaled by the rate, and an unbounded upper side gives 0 here
            // rather than 1.
            port->fLowerBound = LADSPA_IS_HINT_BOUNDED_BELOW(hint.HintDescriptor) ? hint.LowerBound : 0.0f;
            port->fUpperBound = LADSPA_IS_HINT_BOUNDED_ABOVE(hint.HintDescriptor) ? hint.UpperBound : 0.0f;
            outputControlPorts.push_back(port);
        }
        // Each port starts connected to its own value. LinkAndActivate may redirect a second
        // instance's inputs afterwards.
        connectControlPort(i, &port->fControlValue);
    }
}

// An index outside the descriptor's ports is ignored. For a restart port, the copy is refreshed
// from the new source, so rewiring alone does not trigger a restart. The plug-in is given
// pluginSide, not value.
void LadspaFX::connectControlPort(unsigned long portIndex, LADSPA_Data* value)
{
    if (m_pDescriptor == nullptr || portIndex >= m_controlConnections.size())
        return;
    m_controlConnections[portIndex] = value;
    if (restartsOnChange(portIndex) && value != nullptr)
        m_restartValues[portIndex] = LadspaControlPort::Load(value);
    if (m_handle != nullptr)
        m_pDescriptor->connect_port(m_handle, portIndex, pluginSide(portIndex));
}

// Ignores an index out of range, one already marked, and any port that is not a control input. The
// reconnect makes the current handle read the copy from now on.
void LadspaFX::restartOnChange(unsigned long portIndex)
{
    if (m_pDescriptor == nullptr || portIndex >= m_controlConnections.size() || restartsOnChange(portIndex))
        return;
    const LADSPA_PortDescriptor kind = m_pDescriptor->PortDescriptors[portIndex];
    if (!LADSPA_IS_PORT_CONTROL(kind) || !LADSPA_IS_PORT_INPUT(kind))
        return;
    m_restartPorts.push_back(portIndex);
    connectControlPort(portIndex, m_controlConnections[portIndex]);
}

bool LadspaFX::restartsOnChange(unsigned long portIndex) const
{
    return std::find(m_restartPorts.begin(), m_restartPorts.end(), portIndex) != m_restartPorts.end();
}

LADSPA_Data* LadspaFX::pluginSide(unsigned long portIndex)
{
    if (portIndex >= m_controlConnections.size())
        return nullptr;
    return restartsOnChange(portIndex) ? &m_restartValues[portIndex] : m_controlConnections[portIndex];
}

// Runs on the audio thread just before the plug-in, so a changed value takes effect with a clean
// restart. Copies are still updated while inactive, but no restart is done then.
void LadspaFX::takeRestartValues()
{
    bool changed = false;
    for (const unsigned long index : m_restartPorts)
    {
        const LADSPA_Data* source = m_controlConnections[index];
        if (source == nullptr)
            continue;
        const LADSPA_Data value = LadspaControlPort::Load(source);
        // Compared bit for bit, so that a NaN does not count as a change on every run.
        if (std::memcmp(&value, &m_restartValues[index], sizeof value) != 0)
        {
            m_restartValues[index] = value;
            changed = true;
        }
    }
    if (!changed || !m_bActive)
        return;
    if (m_pDescriptor->deactivate != nullptr)
        m_pDescriptor->deactivate(m_handle);
    if (m_pDescriptor->activate != nullptr)
        m_pDescriptor->activate(m_handle);
}

// Example: a mono filter with an audio input, an audio output, then a frequency input has 2 inputs
// and 1 modulation input. Input 0 reads m_pInL and input 1 reads silence. Inputs or outputs beyond
// the second are left unconnected.
void LadspaFX::connectAudio(LADSPA_Handle handle) const
{
    if (handle == nullptr)
        return;
    // The channels' inputs come first; modulation inputs after them read silence.
    const int channelInputs = m_nIAPorts - m_nModulationInputs;
    int inputs = 0;
    int outputs = 0;
    for (unsigned long i = 0; i < m_pDescriptor->PortCount; ++i)
    {
        const LADSPA_PortDescriptor kind = m_pDescriptor->PortDescriptors[i];
        if (LADSPA_IS_PORT_CONTROL(kind))
            continue;
        if (LADSPA_IS_PORT_INPUT(kind))
        {
            if (inputs >= channelInputs && m_pSilence != nullptr)
                m_pDescriptor->connect_port(handle, i, m_pSilence.get());
            else if (inputs < 2)
                m_pDescriptor->connect_port(handle, i, inputs == 0 ? m_pInL : m_pInR);
            ++inputs;
        }
        else if (LADSPA_IS_PORT_OUTPUT(kind))
        {
            if (outputs < 2)
                m_pDescriptor->connect_port(handle, i, outputs == 0 ? m_pOutL : m_pOutR);
            ++outputs;
        }
    }
}

void LadspaFX::connectAudioPorts(float* inL, float* inR, float* outL, float* outR)
{
    m_pInL = inL;
    m_pInR = inR;
    m_pOutL = outL;
    m_pOutR = outR;
    if (m_pDescriptor != nullptr)
        connectAudio(m_handle);
}

// Blocks longer than kBufferFrames are cut to it. When a crossfade is set and its Process reports
// it handled the block, the plain run is skipped.
void LadspaFX::processFX(unsigned nFrames)
{
    if (m_handle == nullptr || nFrames == 0)
        return;
    if (nFrames > kBufferFrames)
        nFrames = kBufferFrames;
    BusCrossfade* fade = m_pFade;
    if (fade != nullptr && fade->Process(*this, nFrames))
        return;
    runPlugin(nFrames);
}

void LadspaFX::runPlugin(unsigned nFrames)
{
    if (m_handle == nullptr)
        return;
    // A plug-in that needs activating is never run before it is.
    if (!m_bActive && m_pDescriptor->activate != nullptr)
        return;
    // Every audio port the plug-in uses must have somewhere to read and write.
    const int channelInputs = m_nIAPorts - m_nModulationInputs;
    // Example: a stereo plug-in with m_pInR unset is not run. A plug-in with more than two channel
    // inputs or outputs never runs, because connectAudio left the extra ports unconnected.
    const bool connected = m_pInL != nullptr && m_pOutL != nullptr
                           && (channelInputs < 2 || m_pInR != nullptr) && (m_nOAPorts < 2 || m_pOutR != nullptr)
                           && channelInputs <= 2 && m_nOAPorts <= 2;
    if (!connected)
        return;
    if (!m_restartPorts.empty())
        takeRestartValues();
    if (m_bRunAddingInUse && m_pDescriptor->run_adding != nullptr)
        m_pDescriptor->run_adding(m_handle, nFrames);
    else if (m_pDescriptor->run != nullptr)
        m_pDescriptor->run(m_handle, nFrames);
}

// Without a handle the call does nothing, so an instance loaded at rate 0 never becomes active.
void LadspaFX::activate()
{
    if (m_handle == nullptr || m_bActive)
        return;
    // Started on the current values: no restart is owed for changes made while inactive.
    for (const unsigned long index : m_restartPorts)
    {
        if (m_controlConnections[index] != nullptr)
            m_restartValues[index] = LadspaControlPort::Load(m_controlConnections[index]);
    }
    if (m_pDescriptor->activate != nullptr)
        m_pDescriptor->activate(m_handle);
    m_bActive = true;
}

void LadspaFX::deactivate()
{
    if (m_handle == nullptr || !m_bActive)
        return;
    if (m_pDescriptor->deactivate != nullptr)
        m_pDescriptor->deactivate(m_handle);
    m_bActive = false;
}

void LadspaFX::setVolume(float volume)
{
    // Example: 3.0 is stored as 2.0 and -1 as 0.0.
    m_fVolume = std::clamp(volume, 0.0f, 2.0f);
}

void LadspaFX::SetRunAddingGain(float gain)
{
    if (m_handle != nullptr && m_pDescriptor->set_run_adding_gain != nullptr)
        m_pDescriptor->set_run_adding_gain(m_handle, gain);
}

// Returns null, leaving the running handle untouched, when the plug-in cannot be instantiated at
// this rate. The new handle gets every kept control connection, including the restart copies, and
// the same run-adding gain. It is activated when the instance is active.
LADSPA_Handle LadspaFX::instantiateAt(long sampleRate)
{
    if (m_pDescriptor == nullptr || m_pDescriptor->instantiate == nullptr || sampleRate <= 0)
        return nullptr;
    LADSPA_Handle handle = m_pDescriptor->instantiate(m_pDescriptor, static_cast<unsigned long>(sampleRate));
    if (handle == nullptr)
        return nullptr;
    for (unsigned long i = 0; i < m_controlConnections.size(); ++i)
    {
        if (m_controlConnections[i] != nullptr)
            m_pDescriptor->connect_port(handle, i, pluginSide(i));
    }
    // The audio ports are connected in exchangeHandle: the audio thread rewires them under
    // the engine lock when the driver's buffers move.
    if (m_bRunAddingAvailable && m_pDescriptor->set_run_adding_gain != nullptr)
        m_pDescriptor->set_run_adding_gain(handle, 1.0f);
    if (m_bActive && m_pDescriptor->activate != nullptr)
        m_pDescriptor->activate(handle);
    return handle;
}

// Must run under the engine lock (see SetSampleRate). Only the bounds are recomputed at the new
// rate; the current control values are left as they are. Returns the previous handle for
// releaseHandle.
LADSPA_Handle LadspaFX::exchangeHandle(LADSPA_Handle handle, long sampleRate)
{
    connectAudio(handle);
    LADSPA_Handle old = m_handle;
    m_handle = handle;
    m_nSampleRate = sampleRate;
    for (LadspaControlPort* port : inputControlPorts)
        applyBounds(port, sampleRate);
    return old;
}

// Used for handles that are no longer current. The caller says whether the handle was active,
// since m_bActive describes the current handle.
void LadspaFX::releaseHandle(LADSPA_Handle handle, bool active)
{
    if (handle == nullptr || m_pDescriptor == nullptr)
        return;
    if (active && m_pDescriptor->deactivate != nullptr)
        m_pDescriptor->deactivate(handle);
    if (m_pDescriptor->cleanup != nullptr)
        m_pDescriptor->cleanup(handle);
}
}
