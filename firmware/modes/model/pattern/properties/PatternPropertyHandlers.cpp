/*
 * Holds every pattern and Mixx-strip property handler as members of one function-local static
 * struct, built on the first call to any accessor. Two arrays in the same struct point at those
 * members in soft-key order. The accessors return those arrays, or single handlers that other code
 * needs by name. Getters and setters that APattern overloads are picked with static_cast to the
 * Getter and Setter signatures. The Mixx handlers pass the track through to per-track accessors.
 */
#include "firmware/modes/model/pattern/properties/PatternPropertyHandlers.h"

#include "firmware/modes/model/pattern/AMixx.h"
#include "firmware/modes/model/pattern/APattern.h"

namespace PatternPropertyHandlers
{
namespace
{
    // Short alias used only for the member declarations below.
    typedef APatternPropertyHandler H;

    // Built on first use, so the order of static initialisation across files does not matter.
    struct Handlers
    {
        // The limits come from APattern when the struct is first built, not when the program
        // starts.
        H barLength{"Bar Length", APattern::MinBarLength(), APattern::MaxBarLength(), AProperty::kStepUnits,
                    IntToString, &APattern::BarLength, &APattern::SetBarLength, true};
        H quantize{"Quantize", APattern::MinQuantization(), APattern::MaxQuantization(), AProperty::kStepUnits,
                   QuantizeFormatter, &APattern::Quantization, &APattern::SetQuantization, true};
        // The static_casts choose the overload of DubMode and SetDubMode whose signature matches
        // Getter and Setter; without them the overloaded name would be ambiguous. Swing,
        // TimeSignature, PreRoll and ClickVolume below use the same casts.
        H recMode{"Rec Mode", 0, static_cast<int>(APattern::MaxDubMode()), AProperty::kStepUnits, DubModeFormatter,
                  static_cast<int (APattern::*)(int) const>(&APattern::DubMode),
                  static_cast<void (APattern::*)(int, int, bool)>(&APattern::SetDubMode), true};
        H swing{"Swing", 0, APattern::MaxSwing(), AProperty::kStepUnits, IntToString,
                static_cast<int (APattern::*)(int) const>(&APattern::Swing),
                static_cast<void (APattern::*)(int, int, bool)>(&APattern::SetSwing), true};
        H signature{"Signature", 0, APattern::MaxTimeSignature(), AProperty::kStepUnits, TimeSignatureFormatter,
                    static_cast<int (APattern::*)(int) const>(&APattern::TimeSignature),
                    static_cast<void (APattern::*)(int, int, bool)>(&APattern::SetTimeSignature), true};
        H preRoll{"Pre-roll", 0, APattern::MaxPreRoll(), AProperty::kStepUnits, IntToString,
                  static_cast<int (APattern::*)(int) const>(&APattern::PreRoll),
                  static_cast<void (APattern::*)(int, int, bool)>(&APattern::SetPreRoll), true};
        H clickVolume{"Click Vol", 0, APattern::MaxClickVolume(), AProperty::kLevelUnits, IntToString,
                      static_cast<int (APattern::*)(int) const>(&APattern::ClickVolume),
                      static_cast<void (APattern::*)(int, int, bool)>(&APattern::SetClickVolume), true};
        // Range and formatter come from the metronome mode limits and MetronomeFormatter.
        H click{"Click", APattern::MinMetronomeMode(), APattern::MaxMetronomeMode(), AProperty::kStepUnits,
                MetronomeFormatter, &APattern::MetronomeMode, &APattern::SetMetronomeMode, true};
        H stepDivision{"Step Div", APattern::MinStepDivision(), APattern::MaxStepDivision(), AProperty::kStepUnits,
                       QuantizeFormatter, &APattern::StepDivision, &APattern::SetStepDivision, true};

        H level{"Level", AMixx::MinLevel(), AMixx::MaxLevel(), AProperty::kLevelUnits, IntToString,
                &APattern::MixxLevel, &APattern::SetMixxLevel, true};
        H pan{"Pan", AMixx::MinPan(), AMixx::MaxPan(), AProperty::kPanUnits, PanFormatter, &APattern::MixxPan,
              &APattern::SetMixxPan, true};
        H freakSend{"FreakSnd", AMixx::MinSend(), AMixx::MaxSend(), AProperty::kLevelUnits, IntToString,
                    &APattern::MixxFreakSend, &APattern::SetMixxFreakSend, true};
        H delaySend{"DelaySnd", AMixx::MinSend(), AMixx::MaxSend(), AProperty::kLevelUnits, IntToString,
                    &APattern::MixxDelaySend, &APattern::SetMixxDelaySend, true};
        H verbSend{"VerbSnd", AMixx::MinSend(), AMixx::MaxSend(), AProperty::kLevelUnits, IntToString,
                   &APattern::MixxVerbSend, &APattern::SetMixxVerbSend, true};
        // Eight filter modes, 0 to 7, written out here rather than taken from AMixx;
        // MultiModeFilterModeToString names each one.
        H filter{"Filter", 0, 7, AProperty::kStepUnits, MultiModeFilterModeToString, &APattern::MixxFilterMode,
                 &APattern::SetMixxFilterMode, true};
        H freq{"Freq", AMixx::MinFilterParamValue(), AMixx::MaxFilterParamValue(), AProperty::kLevelUnits,
               IntToString, &APattern::MixxFilterParamOneValue, &APattern::SetMixxFilterParamOneValue, true};
        H param2{"Param2", AMixx::MinFilterParamValue(), AMixx::MaxFilterParamValue(), AProperty::kLevelUnits,
                 IntToString, &APattern::MixxFilterParamTwoValue, &APattern::SetMixxFilterParamTwoValue, true};

        // The order of the entries is the soft-key order. If fewer than kNumHandlers addresses
        // were listed, the remaining entries would be null pointers.
        const H* patternTable[kNumHandlers] = {&barLength, &quantize,    &recMode, &swing,       &signature,
                                               &preRoll,   &clickVolume, &click,   &stepDivision};
        // Mixx strip order, from "Level" to "Param2"; the size comes from kNumMixxHandlers.
        const H* mixxTable[kNumMixxHandlers] = {&level, &pan, &freakSend, &delaySend, &verbSend, &filter, &freq, &param2};
    };

    Handlers& All()
    {
        // Built once on the first call, with initialisation guarded by the language across
        // threads, and kept until program exit.
        static Handlers handlers;
        return handlers;
    }
}

const APatternPropertyHandler* const* PatternTable()
{
    // The arrays live inside the static struct, so the returned pointer stays valid for the rest
    // of the program.
    return All().patternTable;
}

const APatternPropertyHandler* const* MixxTable()
{
    return All().mixxTable;
}

const APatternPropertyHandler& SignatureHandler()
{
    // The same object as the "Signature" entry of PatternTable.
    return All().signature;
}

const APatternPropertyHandler& MixxFilterModeHandler()
{
    return All().filter;
}

// Returned non-const so callers can change this one shared handler; MixxTable points at the same
// object, so a change shows there too.
APatternPropertyHandler& MixxFilterParamTwoHandler()
{
    return All().param2;
}
}
