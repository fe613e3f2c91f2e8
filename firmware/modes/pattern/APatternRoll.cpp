/*
 * Turns tempo and a track's quantize setting into roll timing. Period gives the milliseconds
 * between repeats, Delay gives the wait to the next grid point, and Start uses the grid only while
 * a transport runs.
 */
#include "firmware/modes/pattern/APatternRoll.h"

#include "engine/core/facade/Core.h"
#include "firmware/midi/ATransport.h"
#include "firmware/modes/model/notes/ARollingNoteHandler.h"
#include "firmware/modes/model/pattern/APattern.h"
#include "firmware/modes/model/pattern/AQuantizer.h"

namespace
{
    int EffectiveQuantization(int quantization)
    {
        // Settings of 0 or below, or at kNumSettings and above, fall back to index 1.
        return quantization <= 0 || quantization >= AQuantizer::kNumSettings ? 1 : quantization;
    }
}

int APatternRoll::Period(float bpm, int quantization)
{
    if (!(bpm > 0.0f))
        return 125;
    // Milliseconds per beat: at 120 bpm, 60000 / 120 = 500.
    const float beat = 60000.0f / bpm;
    const int period = static_cast<int>(beat * AQuantizer::QuantizationFactor(EffectiveQuantization(quantization)));
    // A factor small enough to truncate to 0 also gets the 125 ms fallback.
    return period > 0 ? period : 125;
}

int APatternRoll::Delay(float bpm, int ppq, int quantization, float swing, long position)
{
    if (!(bpm > 0.0f) || ppq <= 0)
        return 0;
    const float beat = 60000.0f / bpm;
    const AQuantizer quantizer(static_cast<QuantizeIndex>(EffectiveQuantization(quantization)), 1.0f, swing);
    // The wait is the quantizer's target tick minus the position, times beat / ppq milliseconds
    // per tick: a 500 ms beat, ppq 96 and 48 ticks give 250 ms.
    const long target = quantizer(static_cast<int32_t>(position), true);
    return static_cast<int>(beat / static_cast<float>(ppq) * static_cast<float>(target - position));
}

void APatternRoll::Start(ARollingNoteHandler& handler, const AMidiInput::MidiEventData& midiData,
                         const APattern& pattern, int track, const ATransport* transport)
{
    const float bpm = Core::Bpm();
    const int quantization = pattern.Quantization(track);
    const int period = Period(bpm, quantization);
    if (transport != nullptr && transport->Started())
        handler.ScheduleRollingNote(midiData, period,
                                    Delay(bpm, pattern.Ppq(), quantization, pattern.SwingPercentage(),
                                          transport->Position()));
    else
        handler.AddRollingNote(midiData, period);
}
