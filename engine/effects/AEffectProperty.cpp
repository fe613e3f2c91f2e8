/*
 * Wraps one control port. Values go to the port through SetWithBias, which shifts, optionally
 * negates and clamps them, and come back through GetWithBias, with the last firmware-side value
 * cached. A tempo-syncable port registers for tempo broadcasts. When sync is on, each usable tempo
 * turns the chosen note value into milliseconds or hertz and writes it through SetValue.
 */
#include "engine/effects/AEffectProperty.h"

#include "engine/effects/LadspaControlPort.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AFloatMessage.h"
#include "base/errors/AImplementationException.h"

#include <algorithm>
#include <cmath>

namespace EffectsApi
{
namespace
{
    // Length of each note value in quarter notes; the thirds are four-digit decimals.
    const float kQuantizeFactor[AEffectProperty::kQuantizeCount] = {
        0.0f, 1.0f, 0.5f, 0.3333f, 0.25f, 0.1666f, 0.125f, 0.0833f, 0.0625f,
    };

    // At tempo 120 a quarter lasts 500 ms, so quantization 2 (factor 0.5) gives 250 ms; callers
    // check the index and the tempo first.
    float MillisecondsPerQuantize(float tempo, int index)
    {
        return kQuantizeFactor[index] * (60000.0f / tempo);
    }

    // Rejects zero, negative, infinite and NaN tempos, which would make the division meaningless.
    bool UsableTempo(float tempo)
    {
        return std::isfinite(tempo) && tempo > 0.0f;
    }
}

AEffectProperty::AEffectProperty()
    : fPort(nullptr)
    , fSyncEnabled(false)
    , fQuantization(0)
    , fTempo(120.0f)
    , fValue(0.0f)
{
}

AEffectProperty::AEffectProperty(D2Urod::LadspaControlPort* port)
    : AEffectProperty()
{
    fPort = port;
    if (fPort != nullptr)
    {
        if (fPort->m_bTempoSyncable)
            ABroadcaster::AddListenerForMessage(kMsgTempo, this);
        // The cached value starts from the port's current value, in firmware terms.
        fValue = GetWithBias(fPort->fControlValue);
    }
}

AEffectProperty::AEffectProperty(const AEffectProperty& other)
    : AListener()
    , fPort(other.fPort)
    , fSyncEnabled(other.fSyncEnabled)
    , fQuantization(other.fQuantization)
    , fTempo(other.fTempo)
    , fValue(other.fValue)
{
}

AEffectProperty::~AEffectProperty()
{
    ABroadcaster::RemoveListener(this);
}

void AEffectProperty::ListenerMessage(const MessageInfo& info)
{
    if (info.fId != kMsgTempo)
        return;
    AFloatMessage tempo;
    if (!info.fEnvelope.GetMessage(tempo))
        throw AImplementationException("Envelope did not contain requested type.");
    Sync(tempo.FloatValue());
}

std::string AEffectProperty::GetName() const
{
    return fPort != nullptr ? fPort->sName : std::string();
}

float AEffectProperty::GetValue() const
{
    return fValue;
}

void AEffectProperty::SetValue(float value)
{
    if (fPort == nullptr)
        return;
    const float stored = SetWithBias(value);
    D2Urod::LadspaControlPort::Store(&fPort->fControlValue, stored);
    // Read back from the stored value so the cache reflects clamping: with bias 10 and upper bound
    // 20, SetValue(15) stores 20 and caches 10.
    fValue = GetWithBias(stored);
}

float AEffectProperty::GetMinimumLimit() const
{
    return GetWithBias(fPort != nullptr ? fPort->fLowerBound : 0.0f);
}

float AEffectProperty::GetMaximumLimit() const
{
    return GetWithBias(fPort != nullptr ? fPort->fUpperBound : 1.0f);
}

bool AEffectProperty::IsInteger() const
{
    return fPort != nullptr && fPort->m_bIsInteger;
}

bool AEffectProperty::IsToggle() const
{
    return fPort != nullptr && fPort->isToggle;
}

bool AEffectProperty::IsTempoSyncable() const
{
    return fPort != nullptr && fPort->m_bTempoSyncable;
}

void AEffectProperty::Sync(float tempo)
{
    if (!IsTempoSyncable() || !fSyncEnabled || !UsableTempo(tempo))
        return;
    // The tempo is kept only while syncing, so EnableTempoSync resumes from the last tempo
    // applied, or 120 if none has been.
    fTempo = tempo;
    // The unit decides whether the port takes a rate or a length: at tempo 120 and quantization 2,
    // 250 ms becomes 4 Hz.
    if (fPort->m_nSyncUnit == D2Urod::LadspaControlPort::kSyncHertz)
        SyncHertz(tempo, fQuantization);
    else
        SyncMilleseconds(tempo, fQuantization);
}

void AEffectProperty::EnableTempoSync(int quantization)
{
    fQuantization = std::clamp(quantization, 0, kQuantizeCount - 1);
    // Quantization 0 means off; turning sync off writes the cached value back, so the port keeps
    // the value it last had.
    fSyncEnabled = fQuantization != 0;
    if (fSyncEnabled)
        Sync(fTempo);
    else
        SetValue(fValue);
}

void AEffectProperty::SyncHertz(float tempo, int quantization)
{
    if (quantization <= 0 || quantization >= kQuantizeCount || !UsableTempo(tempo))
        return;
    SetValue(1000.0f / MillisecondsPerQuantize(tempo, quantization));
}

void AEffectProperty::SyncMilleseconds(float tempo, int quantization)
{
    if (quantization <= 0 || quantization >= kQuantizeCount || !UsableTempo(tempo))
        return;
    SetValue(MillisecondsPerQuantize(tempo, quantization));
}

float AEffectProperty::GetWithBias(float value) const
{
    if (fPort == nullptr)
        return value;
    // For inverted ports SetWithBias(v) stores -(v + bias), and this maps p back to -p - bias, so
    // the two undo each other within bounds.
    return (fPort->m_bInverted ? -value : value) - fPort->m_fBias;
}

float AEffectProperty::SetWithBias(float value) const
{
    if (fPort == nullptr)
        return value;
    float result = value + fPort->m_fBias;
    if (fPort->m_bInverted)
        result = -result;
    // NaN fails both comparisons below, so it is sent to the lower bound explicitly.
    if (std::isnan(result))
        return fPort->fLowerBound;
    if (result < fPort->fLowerBound)
        return fPort->fLowerBound;
    if (result > fPort->fUpperBound)
        return fPort->fUpperBound;
    return result;
}
}
