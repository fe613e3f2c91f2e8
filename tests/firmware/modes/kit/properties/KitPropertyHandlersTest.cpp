/*
 * Checks the kit property handlers that read, format and change the sound settings of a drumkit's
 * notes and layers. Each test gets a fresh empty kit with an instrument on note 36 whose slot 0
 * layer holds a 48000-frame sample and whose slot 2 layer has none, leaving slot 1 and note 37
 * empty. Tests format values as text, step them with Increment or Set, and read the engine field
 * that changed. The handlers are shared globals, so ranges and values set in one test stay for
 * later ones. Further tests cover the limiter, keyspan notes, chop indices, the handler table and
 * formatting from two threads.
 */
#include "KitTestSupport.h"

#include "base/errors/AImplementationException.h"
#include "base/errors/APropertyHandlerException.h"
#include "firmware/modes/kit/properties/KitPropertyHandlers.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

using namespace KitTest;
using D2Urod::Instrument;
using D2Urod::InstrumentLayer;

namespace
{
    const int kNote = 36;       // instrument with a sampled layer in slot 0 and a silent one in slot 2
    const int kBare = 37;       // no instrument
    // Slot numbers are passed as the layer argument; slot 1 of note 36 holds no layer.
    const int kSampled = 0;
    const int kEmptySlot = 1;
    const int kSilent = 2;

    class KitHandlers : public testing::Test
    {
    protected:
        // The sample built for the layers has 48000 frames, which later tests see as its total
        // frames and as the furthest end point.
        KitHandlers() : fKit(EmptyKit())
        {
            fSample = fStores.Load(fStores.Wav("handlers.wav", 48000));
            fLayer = AddLayer(*fKit.get(), kNote, kSampled, fSample);
            // A null sample pointer gives a layer without sample, the case the point handlers
            // refuse.
            fSilentLayer = AddLayer(*fKit.get(), kNote, kSilent, boost::shared_ptr<D2Urod::Sample>());
            fInstrument = fKit->InstrumentForNote(kNote, false);
        }

        ADrumkit* Kit() const { return fKit.get(); }
        // Formats what the handler reads from the given note and slot, defaulting to the sampled
        // layer of note 36.
        std::string Text(const AKitPropertyHandler& handler, int slot = kSampled, int note = kNote) const
        {
            return handler.FormattedValue(fKit.get(), note, slot);
        }
        // Returns the handler's integer display value for a slot of note 36.
        int Shown(const AKitPropertyHandler& handler, int slot = kSampled) const
        {
            return handler.Value(fKit.get(), kNote, slot);
        }

        Stores fStores;
        KitRef fKit;
        boost::shared_ptr<D2Urod::Sample> fSample;
        boost::shared_ptr<InstrumentLayer> fLayer;
        boost::shared_ptr<InstrumentLayer> fSilentLayer;
        boost::shared_ptr<Instrument> fInstrument;
    };
}

TEST_F(KitHandlers, ValuesShowAsText)
{
    // Rows run in order on the same instrument, layer and sample, each setting one field before
    // its handler formats it. Volume shows gain times 127/5 rounded: gain 2.5 gives 63.5, shown
    // 64, and gain 6 gives 152.4, shown 152, past the 127 top. Pan shows (pan_r − 0.5) × 140 with
    // L for negative and R for positive, so 0.75 gives R35. Voice groups show M plus the group
    // number plus one, and -1 shows none.
    struct Row
    {
        const char* what;
        const AKitPropertyHandler& handler;
        std::function<void(Instrument&, InstrumentLayer&, D2Urod::Sample&)> setup;
        const char* text;
    } rows[] = {
        {"gain 1", sVolumeProperty, [](Instrument&, InstrumentLayer& l, D2Urod::Sample&) { l.set_gain(1.0f); }, "25"},
        {"gain 2.5", sVolumeProperty, [](Instrument&, InstrumentLayer& l, D2Urod::Sample&) { l.set_gain(2.5f); }, "64"},
        {"gain 3", sVolumeProperty, [](Instrument&, InstrumentLayer& l, D2Urod::Sample&) { l.set_gain(3.0f); }, "76"},
        {"gain 6", sVolumeProperty, [](Instrument&, InstrumentLayer& l, D2Urod::Sample&) { l.set_gain(6.0f); }, "152"},
        {"pan centre", sPanProperty, [](Instrument&, InstrumentLayer& l, D2Urod::Sample&) { l.set_pan_r(0.5f); }, "0"},
        {"pan left", sPanProperty, [](Instrument&, InstrumentLayer& l, D2Urod::Sample&) { l.set_pan_r(0.0f); }, "L70"},
        {"pan right", sPanProperty, [](Instrument&, InstrumentLayer& l, D2Urod::Sample&) { l.set_pan_r(0.75f); },
         "R35"},
        {"pitch", sPitchHandler, [](Instrument&, InstrumentLayer& l, D2Urod::Sample&) { l.set_pitch(-3.5f); },
         "-3.50"},
        {"pitch up", sPitchHandler, [](Instrument&, InstrumentLayer& l, D2Urod::Sample&) { l.set_pitch(1.5f); },
         "1.50"},
        {"trigger", sTriggerHandler, [](Instrument& i, InstrumentLayer&, D2Urod::Sample&) { i.set_trigger_mode(3); },
         "o.s. gate"},
        {"trigger 0", sTriggerHandler, [](Instrument& i, InstrumentLayer&, D2Urod::Sample&) { i.set_trigger_mode(0); },
         "retrigger"},
        {"no group", sVoiceGroupHandler, [](Instrument& i, InstrumentLayer&, D2Urod::Sample&) { i.set_mute_group(-1); },
         "none"},
        {"group 0", sVoiceGroupHandler, [](Instrument& i, InstrumentLayer&, D2Urod::Sample&) { i.set_mute_group(0); },
         "M1"},
        {"group 6", sVoiceGroupHandler, [](Instrument& i, InstrumentLayer&, D2Urod::Sample&) { i.set_mute_group(6); },
         "M7"},
        {"verb", sVerbSendHandler, [](Instrument& i, InstrumentLayer&, D2Urod::Sample&) { i.set_fx_level(0.5f, 0); },
         "64"},
        {"delay", sDelaySendHandler, [](Instrument& i, InstrumentLayer&, D2Urod::Sample&) { i.set_fx_level(1.0f, 1); },
         "127"},
        {"attack max", sAttackHandler, [](Instrument& i, InstrumentLayer&, D2Urod::Sample&) { i.set_attack(441000.0f); },
         "127"},
        {"attack quarter", sAttackHandler,
         [](Instrument& i, InstrumentLayer&, D2Urod::Sample&) { i.set_attack(110250.0f); }, "73"},
        {"attack none", sAttackHandler, [](Instrument& i, InstrumentLayer&, D2Urod::Sample&) { i.set_attack(0.0f); },
         "0"},
        {"decay", sDecayHandler, [](Instrument& i, InstrumentLayer&, D2Urod::Sample&) { i.set_decay(441000.0f); },
         "127"},
        {"release", sReleaseHandler, [](Instrument& i, InstrumentLayer&, D2Urod::Sample&) { i.set_release(1000.0f); },
         "11"},
        {"sustain", sSustainHandler, [](Instrument& i, InstrumentLayer&, D2Urod::Sample&) { i.set_sustain(0.5f); },
         "64"},
        {"cutoff", sCutOffHandler,
         [](Instrument&, InstrumentLayer& l, D2Urod::Sample&) { l.set_filter_cutoff(0.25f); }, "32"},
        {"resonance", sResonanceHandler,
         [](Instrument&, InstrumentLayer& l, D2Urod::Sample&) { l.set_filter_resonance(0.94f); }, "127"},
        {"start velocity", sStartVelocityHandler,
         [](Instrument&, InstrumentLayer& l, D2Urod::Sample&) { l.set_start_velocity(0.5f); }, "64"},
        {"end velocity", sEndVelocityHandler,
         [](Instrument&, InstrumentLayer& l, D2Urod::Sample&) { l.set_end_velocity(1.0f); }, "127"},
        {"start point", sStartPointHandler,
         [](Instrument&, InstrumentLayer&, D2Urod::Sample& s) { s.set_start_frame(1234); }, "1234"},
        {"end point", sEndPointHandler, [](Instrument&, InstrumentLayer&, D2Urod::Sample& s) { s.set_end_frame(40000); },
         "40000"},
        {"total frames", sSampleTotalFramesHandler, [](Instrument&, InstrumentLayer&, D2Urod::Sample&) {}, "48000"},
        {"zero", sZero, [](Instrument&, InstrumentLayer&, D2Urod::Sample&) {}, "0"},
        {"soft key", sKeyspanHandler, [](Instrument&, InstrumentLayer&, D2Urod::Sample&) {}, ""},
    };
    // Attack and release follow one curve, 127 × (value / 441000)^0.4: a quarter, 110250, gives
    // 127 × 0.574 ≈ 72.9, shown 73, and a release of 1000 gives about 11.1, shown 11. Resonance
    // 0.94 already shows the top value, 127.
    for (const Row& row : rows)
    {
        row.setup(*fInstrument, *fLayer, *fSample);
        EXPECT_EQ(Text(row.handler), row.text) << row.what;
    }
}

// Reading a missing layer or instrument formats as "0" or "-", but writing to one throws
// APropertyHandlerException; only bound handlers without a setter accept the write and do nothing.
TEST_F(KitHandlers, MissingObjectsShowZeroOrADash)
{
    // Float layer handlers show their zero on an empty slot; the others cannot be read.
    EXPECT_EQ(Text(sVolumeProperty, kEmptySlot), "0");
    EXPECT_EQ(Text(sPitchHandler, kEmptySlot), "0.00");
    EXPECT_EQ(Text(sPanProperty, kEmptySlot), "0");
    // Slot 16 holds no layer either and shows the same zero as slot 1.
    EXPECT_EQ(Text(sCutOffHandler, 16), "0");
    EXPECT_EQ(Text(sStartVelocityHandler, kEmptySlot), "-");
    EXPECT_EQ(Text(sStartPointHandler, kEmptySlot), "-");
    EXPECT_EQ(Text(sStartPointHandler, kSilent), "-") << "a layer without sample";
    EXPECT_EQ(Text(sTriggerHandler, kSampled, kBare), "-");
    EXPECT_EQ(Text(sAttackHandler, kSampled, kBare), "-");
    EXPECT_EQ(Text(sVerbSendHandler, kSampled, kBare), "-");
    // A null kit follows the same split: sustain shows a dash, volume shows zero.
    EXPECT_EQ(sSustainHandler.FormattedValue(nullptr, kNote, 0), "-");
    EXPECT_EQ(sVolumeProperty.FormattedValue(nullptr, kNote, 0), "0");

    EXPECT_THROW(sVolumeProperty.Set(Kit(), kNote, kEmptySlot, 0.1f), APropertyHandlerException);
    EXPECT_THROW(sPitchHandler.Increment(Kit(), kNote, kEmptySlot, 1), APropertyHandlerException);
    EXPECT_THROW(sTriggerHandler.Increment(Kit(), kBare, 0, 1), APropertyHandlerException);
    EXPECT_THROW(sSustainHandler.Set(Kit(), kBare, 0, 0.1f), APropertyHandlerException);
    EXPECT_THROW(sStartVelocityHandler.Increment(Kit(), kNote, kEmptySlot, 1), APropertyHandlerException);
    EXPECT_THROW(sEndPointHandler.Increment(Kit(), kNote, kSilent, 1), APropertyHandlerException);
    EXPECT_THROW(sStartPointHandler.Set(Kit(), kNote, kSilent, 0.1f), APropertyHandlerException);
    EXPECT_NO_THROW(sUpperBoundEndPoint.Increment(Kit(), kNote, kSilent, 1)) << "no setter: nothing happens";
    EXPECT_NO_THROW(sUpperBoundEndVelocity.Set(Kit(), kNote, kEmptySlot, 0.1f));

    // Reading, unlike formatting, throws, and the message says the object does not exist.
    try
    {
        sTriggerHandler.Value(Kit(), kBare, 0);
        FAIL();
    }
    catch (const APropertyHandlerException& exception)
    {
        EXPECT_NE(std::strstr(exception.what(),
                              "The requested property object does not exist. Failed to handle property request."),
                  nullptr);
    }
}

// Typed accessors a handler does not provide throw AImplementationException; the two messages
// checked end differently, one without and one with a final period.
TEST_F(KitHandlers, TypedAccessorsNotProvidedSaySo)
{
    boost::shared_ptr<D2Urod::Sample> sample = fSample;
    try
    {
        sVolumeProperty.Value(sample);
        FAIL();
    }
    catch (const AImplementationException& exception)
    {
        const std::string text = exception.what();
        EXPECT_EQ(text.substr(text.size() - 23), "Subclass must implement");
    }
    try
    {
        sTriggerHandler.SetValue(fInstrument, 1.0f);
        FAIL();
    }
    catch (const AImplementationException& exception)
    {
        const std::string text = exception.what();
        EXPECT_EQ(text.substr(text.size() - 24), "Subclass must implement.");
    }
    EXPECT_THROW(sAttackHandler.SetValue(fLayer, 0.5f), AImplementationException);
}

// Each row sets a starting value, applies one step and reads one engine field, within a relative
// 1e-5 plus 1e-6. Increment moves in display units and clamps: +200 from gain 1 stops at gain 5,
// and one unit down from 5 gives 5 × 126/127. Attack +64 from 0 lands on 441000 × (64/127)^2.5,
// about 79,500. For pan, Set takes a fraction of the 140-wide range: −0.5 × 140 moves R70 (pan_r
// 1) to centre, pan_l 0.5. Trigger mode moves one whole step in the sign of a small Set, with zero
// going up.
TEST_F(KitHandlers, StepsMoveTheEngineFields)
{
    struct Row
    {
        const char* what;
        std::function<void()> setup;
        std::function<void()> step;
        std::function<float()> field;
        float expected;
    } rows[] = {
        {"volume to the top", [&] { fLayer->set_gain(1.0f); },
         [&] { sVolumeProperty.Increment(Kit(), kNote, 0, 200); }, [&] { return fLayer->get_gain(); }, 5.0f},
        {"volume down one unit", [&] { fLayer->set_gain(5.0f); },
         [&] { sVolumeProperty.Increment(Kit(), kNote, 0, -1); }, [&] { return fLayer->get_gain(); }, 5.0f * 126 / 127},
        {"attack to 64", [&] { fInstrument->set_attack(0.0f); },
         [&] { sAttackHandler.Increment(Kit(), kNote, 0, 64); }, [&] { return fInstrument->get_attack(); },
         static_cast<float>(441000.0 * std::pow(64.0 / 127.0, 2.5))},
        {"attack to the top", [&] { fInstrument->set_attack(0.0f); },
         [&] { sAttackHandler.Set(Kit(), kNote, 0, 2.0f); }, [&] { return fInstrument->get_attack(); }, 441000.0f},
        {"pan hard left: right", [&] { fLayer->set_pan_r(0.5f); },
         [&] { sPanProperty.Increment(Kit(), kNote, 0, -70); }, [&] { return fLayer->get_pan_r(); }, 0.0f},
        {"pan hard left: left", [&] { fLayer->set_pan_r(0.5f); },
         [&] { sPanProperty.Increment(Kit(), kNote, 0, -70); }, [&] { return fLayer->get_pan_l(); }, 1.0f},
        {"pan centre", [&] { fLayer->set_pan_r(1.0f); }, [&] { sPanProperty.Set(Kit(), kNote, 0, -0.5f); },
         [&] { return fLayer->get_pan_l(); }, 0.5f},
        {"pitch up to the top", [&] { fLayer->set_pitch(23.5f); },
         [&] { sPitchHandler.Increment(Kit(), kNote, 0, 1); }, [&] { return fLayer->get_pitch(); }, 24.0f},
        {"pitch stays at the top", [&] { fLayer->set_pitch(24.0f); },
         [&] { sPitchHandler.Increment(Kit(), kNote, 0, 1); }, [&] { return fLayer->get_pitch(); }, 24.0f},
        {"pitch stays at the bottom", [&] { fLayer->set_pitch(-24.0f); },
         [&] { sPitchHandler.Increment(Kit(), kNote, 0, -1); }, [&] { return fLayer->get_pitch(); }, -24.0f},
        {"pitch by a tenth", [&] { fLayer->set_pitch(2.0f); }, [&] { sPitchHandler.Set(Kit(), kNote, 0, 0.1f); },
         [&] { return fLayer->get_pitch(); }, 2.1f},
        {"pitch far down", [&] { fLayer->set_pitch(0.0f); }, [&] { sPitchHandler.Set(Kit(), kNote, 0, -100.0f); },
         [&] { return fLayer->get_pitch(); }, -24.0f},
        {"trigger small step", [&] { fInstrument->set_trigger_mode(1); },
         [&] { sTriggerHandler.Set(Kit(), kNote, 0, 0.001f); },
         [&] { return static_cast<float>(fInstrument->get_trigger_mode()); }, 2.0f},
        {"trigger step of 0 goes up", [&] { fInstrument->set_trigger_mode(1); },
         [&] { sTriggerHandler.Set(Kit(), kNote, 0, 0.0f); },
         [&] { return static_cast<float>(fInstrument->get_trigger_mode()); }, 2.0f},
        {"trigger small step down", [&] { fInstrument->set_trigger_mode(1); },
         [&] { sTriggerHandler.Set(Kit(), kNote, 0, -0.001f); },
         [&] { return static_cast<float>(fInstrument->get_trigger_mode()); }, 0.0f},
        {"trigger stops at 3", [&] { fInstrument->set_trigger_mode(3); },
         [&] { sTriggerHandler.Increment(Kit(), kNote, 0, 1); },
         [&] { return static_cast<float>(fInstrument->get_trigger_mode()); }, 3.0f},
        {"trigger stops at 0", [&] { fInstrument->set_trigger_mode(0); },
         [&] { sTriggerHandler.Increment(Kit(), kNote, 0, -5); },
         [&] { return static_cast<float>(fInstrument->get_trigger_mode()); }, 0.0f},
        {"voice group stops at none", [&] { fInstrument->set_mute_group(-1); },
         [&] { sVoiceGroupHandler.Increment(Kit(), kNote, 0, -1); },
         [&] { return static_cast<float>(fInstrument->get_mute_group()); }, -1.0f},
        {"voice group up", [&] { fInstrument->set_mute_group(-1); },
         [&] { sVoiceGroupHandler.Increment(Kit(), kNote, 0, 2); },
         [&] { return static_cast<float>(fInstrument->get_mute_group()); }, 1.0f},
        {"sustain by a fraction", [&] { fInstrument->set_sustain(0.5f); },
         [&] { sSustainHandler.Set(Kit(), kNote, 0, 0.001f); }, [&] { return fInstrument->get_sustain(); }, 0.501f},
        {"sustain within 0..1", [&] { fInstrument->set_sustain(0.5f); },
         [&] { sSustainHandler.Set(Kit(), kNote, 0, -3.0f); }, [&] { return fInstrument->get_sustain(); }, 0.0f},
        {"delay send", [&] { fInstrument->set_fx_level(0.0f, 1); },
         [&] { sDelaySendHandler.Increment(Kit(), kNote, 0, 127); }, [&] { return fInstrument->get_fx_level(1); },
         1.0f},
        {"delay send leaves verb", [&] { fInstrument->set_fx_level(0.25f, 0); },
         [&] { sDelaySendHandler.Increment(Kit(), kNote, 0, 127); }, [&] { return fInstrument->get_fx_level(0); },
         0.25f},
        {"resonance", [&] { fLayer->set_filter_resonance(0.0f); },
         [&] { sResonanceHandler.Set(Kit(), kNote, 0, 1.0f); }, [&] { return fLayer->get_filter_resonance(); }, 0.94f},
        {"cutoff", [&] { fLayer->set_filter_cutoff(0.5f); }, [&] { sCutOffHandler.Set(Kit(), kNote, 0, 0.25f); },
         [&] { return fLayer->get_filter_cutoff(); }, 0.75f},
    };
    // The rows also show the ends: pitch stays within −24 and 24, trigger mode within 0 and 3, the
    // voice group stops at −1, sustain at 0 and resonance at 0.94, and the delay send writes only
    // fx level 1, leaving the verb's level 0 untouched.
    for (const Row& row : rows)
    {
        row.setup();
        row.step();
        EXPECT_NEAR(row.field(), row.expected, std::fabs(row.expected) * 1e-5f + 1e-6f) << row.what;
    }
    // 441000 × (64/127)^2.5 is where attack step 64 lands, and reading it back through the inverse
    // curve gives 64 again.
    fInstrument->set_attack(441000.0f * static_cast<float>(std::pow(64.0 / 127.0, 2.5)));
    EXPECT_EQ(Shown(sAttackHandler), 64) << "a value set through the curve reads back";
}

// The start velocity stays strictly below the end and the end strictly above the start, one
// display unit apart; where both bounds cannot hold, the lower bound wins.
TEST_F(KitHandlers, VelocitiesStayInOrderAndTheLowerBoundWins)
{
    fLayer->set_start_velocity(0.0f);
    fLayer->set_end_velocity(100.0f / 127.0f);
    sStartVelocityHandler.Increment(Kit(), kNote, 0, 127);
    // With the end at 100/127 the start stops one unit below, at 99.
    EXPECT_EQ(Shown(sStartVelocityHandler), 99);
    EXPECT_FLOAT_EQ(fLayer->get_start_velocity(), sStartVelocityHandler.PercentOfRange(99));
    sStartVelocityHandler.Increment(Kit(), kNote, 0, 1);
    // Already at its bound, another step keeps the stored value exactly at 99's fraction.
    EXPECT_FLOAT_EQ(fLayer->get_start_velocity(), sStartVelocityHandler.PercentOfRange(99));
    sStartVelocityHandler.Set(Kit(), kNote, 0, -2.0f);
    // A Set of −2 clamps to 0.
    EXPECT_FLOAT_EQ(fLayer->get_start_velocity(), 0.0f);

    // An unclipped fraction stays as it is while no bound intervenes.
    sStartVelocityHandler.Set(Kit(), kNote, 0, 0.001f);
    EXPECT_FLOAT_EQ(fLayer->get_start_velocity(), 0.001f);

    // The end velocity cannot pass below the start.
    fLayer->set_start_velocity(50.0f / 127.0f);
    // The end comes down to one unit above a start of 50, shown 51.
    sEndVelocityHandler.Increment(Kit(), kNote, 0, -127);
    EXPECT_EQ(Shown(sEndVelocityHandler), 51);

    // Conflicting bounds: at end velocity 0 the start cannot go below 0 (lower bound wins),
    // with the start at 127 the end stays at the top.
    fLayer->set_end_velocity(0.0f);
    fLayer->set_start_velocity(0.3f);
    sStartVelocityHandler.Increment(Kit(), kNote, 0, 1);
    EXPECT_FLOAT_EQ(fLayer->get_start_velocity(), 0.0f);
    fLayer->set_start_velocity(1.0f);
    fLayer->set_end_velocity(1.0f);
    sEndVelocityHandler.Increment(Kit(), kNote, 0, -10);
    EXPECT_FLOAT_EQ(fLayer->get_end_velocity(), 1.0f);
}

// The start point stays below the end and the end above the start, by at least one frame, and a
// small Set still moves one frame in its sign.
TEST_F(KitHandlers, SamplePointsStayInOrderAndSmallStepsKeepTheirDirection)
{
    // The handlers are shared: kit mode sets their range to the sample shown.
    sStartPointHandler.SetRange(0, 23000);
    sEndPointHandler.SetRange(0, 23000);
    fSample->set_start_end_frame(1000, 20000);
    sStartPointHandler.Increment(Kit(), kNote, 0, 50000);
    // 50000 frames up stops at 19999, one frame before the end at 20000.
    EXPECT_EQ(fSample->get_start_frame(), 19999u);
    sStartPointHandler.Increment(Kit(), kNote, 0, -50000);
    EXPECT_EQ(fSample->get_start_frame(), 0u);

    // The end's limit is the sample length, 48000, not the 23000 range set above.
    sEndPointHandler.Increment(Kit(), kNote, 0, 100000);
    EXPECT_EQ(fSample->get_end_frame(), 48000u) << "the end reaches the sample's length";
    sEndPointHandler.Set(Kit(), kNote, 0, -5.0f);
    EXPECT_EQ(fSample->get_end_frame(), 1u) << "and stops one frame after the start";

    fSample->set_start_end_frame(1000, 20000);
    // A Set moves by amount × range: ±0.01 × 23000 = 230 frames gives 1230 or 770, while ±0.00001
    // × 23000 = 0.23 frames still moves one whole frame, and 0 counts as upward.
    struct Row
    {
        float amount;
        unsigned start;
    } rows[] = {{-0.00001f, 999u}, {0.0f, 1001u}, {0.00001f, 1001u}, {0.01f, 1230u}, {-0.01f, 770u}};
    for (const Row& row : rows)
    {
        fSample->set_start_frame(1000);
        sStartPointHandler.Set(Kit(), kNote, 0, row.amount);
        EXPECT_EQ(fSample->get_start_frame(), row.start) << row.amount;
    }

    // Kit mode sets the maximum to the sample's length; amounts scale with it.
    sStartPointHandler.SetRange(0, 48000);
    // With the range 0 to 48000, 0.01 moves 480 frames, so 1000 becomes 1480.
    fSample->set_start_frame(1000);
    sStartPointHandler.Set(Kit(), kNote, 0, 0.01f);
    EXPECT_EQ(fSample->get_start_frame(), 1480u);
    // Leaves the shared handler with the range this test began by setting.
    sStartPointHandler.SetRange(0, 23000);
}

// Each row gives a lower bound and whether it is inclusive, an upper bound and whether it is
// inclusive, a starting value and the limited result; the rows run as int and as float. An
// exclusive bound keeps one unit away: upper 20 turns 20 into 19, lower 10 turns 10 into 11. With
// exclusive bounds 10 and 11 nothing fits and the result is 11; with lower 20 above upper 10, 15
// becomes 20, so the lower bound wins.
TEST(KitHandlerLimits, LimiterBoundsAndRanges)
{
    AConstIntKitProperty ten("ten", 10);
    AConstIntKitProperty eleven("eleven", 11);
    AConstIntKitProperty twenty("twenty", 20);
    struct Row
    {
        const AKitPropertyHandler* lower;
        bool lowerInclusive;
        const AKitPropertyHandler* upper;
        bool upperInclusive;
        int value;
        int expected;
    } rows[] = {
        {nullptr, false, &twenty, true, 20, 20},   {nullptr, false, &twenty, true, 25, 20},
        {nullptr, false, &twenty, false, 20, 19},  {nullptr, false, &twenty, false, 19, 19},
        {&ten, true, nullptr, false, 10, 10},      {&ten, true, nullptr, false, 3, 10},
        {&ten, false, nullptr, false, 10, 11},     {&ten, false, nullptr, false, 12, 12},
        {&ten, false, &eleven, false, 10, 11},     {&ten, false, &eleven, false, 11, 11},
        {&twenty, true, &ten, true, 15, 20},       {&ten, true, &twenty, true, 15, 15},
    };
    for (const Row& row : rows)
    {
        APropertyLimiter limiter(row.lower, row.lowerInclusive, row.upper, row.upperInclusive);
        int value = row.value;
        limiter.LimitToBounds<int>(value, nullptr, 0, 0);
        EXPECT_EQ(value, row.expected) << row.value;
        float fraction = static_cast<float>(row.value);
        limiter.LimitToBounds<float>(fraction, nullptr, 0, 0);
        EXPECT_FLOAT_EQ(fraction, static_cast<float>(row.expected)) << row.value;
    }
    EXPECT_FLOAT_EQ(sPitchHandler.LimiterRange<float>(nullptr, 0, 0), 50.0f);
    // The range is the distance between the two bounds' values, 20 − 10, whatever their
    // inclusiveness.
    EXPECT_FLOAT_EQ(APropertyLimiter(&ten, false, &twenty, false).LimiterRange<float>(nullptr, 0, 0), 10.0f);
}

TEST(KitHandlerLimits, ConstantsAndSoftKeysHoldNoValue)
{
    // Set and Increment on the constant do nothing, and it stays at 0.
    sZero.Set(nullptr, 0, 0, 5.0f);
    sZero.Increment(nullptr, 0, 0, 5);
    EXPECT_EQ(sZero.Value(nullptr, 0, 0), 0);
    EXPECT_FALSE(sZero.Selectable());
    EXPECT_EQ(lowerPitchBound.Value(nullptr, 0, 0), -24);
    EXPECT_EQ(upperPitchBound.Value(nullptr, 0, 0), 24);
    EXPECT_STREQ(lowerPitchBound.fName, "Pitch Lower");

    EXPECT_FALSE(sEmptyPropHandler.Selectable());
    EXPECT_EQ(sEmptyPropHandler.FormattedValue(nullptr, 0, 0), "");
    // The browse soft key is selectable yet holds no value, and stepping it leaves 0.
    EXPECT_TRUE(sBrowseKitHandler.Selectable());
    EXPECT_EQ(sBrowseKitHandler.Value(nullptr, 0, 0), 0);
    sBrowseKitHandler.Increment(nullptr, 0, 0, 3);
    EXPECT_EQ(sBrowseKitHandler.Value(nullptr, 0, 0), 0);
}

TEST(KitHandlerLimits, KeyspanNotesNameTheirNoteAndStayInRange)
{
    // Note names give the octave as value / 12 and the letter from value mod 12, starting at C0:
    // 13 is C#1, and 97 is 8 × 12 + 1, C#8.
    AKitKeyspanNoteIndex note("Start", IntToString, true);
    note.SetRange(0, 97);
    struct Row
    {
        int value;
        const char* text;
    } rows[] = {{0, "C0"}, {11, "B0"}, {12, "C1"}, {13, "C#1"}, {36, "C3"}, {48, "C4"}, {60, "C5"}, {97, "C#8"}};
    for (const Row& row : rows)
    {
        ASSERT_TRUE(note.SetValue(row.value));
        EXPECT_EQ(note.FormattedValue(nullptr, 0, 0), row.text);
    }
    // Values outside the range are refused with false and the value stays at 97.
    EXPECT_FALSE(note.SetValue(98));
    EXPECT_FALSE(note.SetValue(-1));
    EXPECT_EQ(note.GetValue(), 97);

    note.SetValue(40);
    // A small Set moves one note in its sign and 0 moves up, so 40 goes to 41, 42, then back to
    // 41; Increment clamps to 0 and 97.
    note.Set(nullptr, 0, 0, 0.001f);
    EXPECT_EQ(note.GetValue(), 41);
    note.Set(nullptr, 0, 0, 0.0f);
    EXPECT_EQ(note.GetValue(), 42);
    note.Set(nullptr, 0, 0, -0.001f);
    EXPECT_EQ(note.GetValue(), 41);
    note.Increment(nullptr, 0, 0, 100);
    EXPECT_EQ(note.GetValue(), 97);
    note.Increment(nullptr, 0, 0, -200);
    EXPECT_EQ(note.GetValue(), 0);

    // One note only (the end note when the current note is 97): every move keeps it.
    note.SetRange(97, 97);
    // With a one-note range neither Set nor Increment can move off it.
    ASSERT_TRUE(note.SetValue(97));
    for (float amount : {0.0f, 0.5f, -0.5f, 1e-7f})
    {
        note.Set(nullptr, 0, 0, amount);
        EXPECT_EQ(note.GetValue(), 97) << amount;
    }
    note.Increment(nullptr, 0, 0, 1);
    EXPECT_EQ(note.GetValue(), 97);
}

TEST(KitHandlerLimits, ChopIndicesBoundEachOther)
{
    // The start is built with no bounds; the end takes the start as its exclusive lower bound, and
    // the start then gets the end as its exclusive upper bound, so each keeps at least one index
    // from the other.
    AAutochopDataProperty start("Chop Start", IntToString, true, nullptr, false, nullptr, false);
    AAutochopDataProperty end("Chop End", IntToString, true, &start, false, nullptr, false);
    start.SetUpperBound(&end, false);
    start.SetRange(0, 6);
    end.SetRange(0, 6);
    ASSERT_TRUE(end.SetValue(6));
    ASSERT_TRUE(start.SetValue(0));

    start.Increment(nullptr, 0, 0, 10);
    // Ten up from 0 stops at 5, one below the end at 6, and the end then cannot come down past 6.
    EXPECT_EQ(start.GetValue(), 5);
    end.Increment(nullptr, 0, 0, -10);
    EXPECT_EQ(end.GetValue(), 6);
    start.SetValue(2);
    end.Increment(nullptr, 0, 0, -10);
    // With the start at 2 the end stops at 3, and a small downward Set keeps it there.
    EXPECT_EQ(end.GetValue(), 3);
    end.Set(nullptr, 0, 0, -0.001f);
    EXPECT_EQ(end.GetValue(), 3);
    EXPECT_EQ(end.FormattedValue(nullptr, 0, 0), "3");
    // SetValue checks only the range, so 4 is accepted, but the bound against end 3 leaves the
    // start at 2.
    EXPECT_TRUE(start.SetValue(4)) << "within the range, limited by the end";
    EXPECT_EQ(start.GetValue(), 2);
    EXPECT_FALSE(start.SetValue(7));

    // No beat found: both ranges hold only 0 and the values stay there.
    start.SetRange(0, 0);
    // In a range holding only 0 the exclusive bounds cannot both be kept, and both values stay at
    // 0 whatever the step.
    end.SetRange(0, 0);
    end.SetValue(0);
    start.SetValue(0);
    for (float amount : {0.0f, 0.3f, -0.3f})
    {
        start.Set(nullptr, 0, 0, amount);
        end.Set(nullptr, 0, 0, amount);
        EXPECT_EQ(start.GetValue(), 0);
        EXPECT_EQ(end.GetValue(), 0);
    }
    start.Increment(nullptr, 0, 0, 1);
    end.Increment(nullptr, 0, 0, -1);
    EXPECT_EQ(start.GetValue(), 0);
    EXPECT_EQ(end.GetValue(), 0);
}

TEST(KitHandlerTable, HandlersAreFoundByNameInTheirOrder)
{
    // The names are listed in table order, and entry 19 has an empty name.
    const char* names[kPropertyCount] = {"Volume",  "Pan",      "Pitch",      "Cut off",    "Res",
                                         "Trigger", "Delay Snd", "Verb Snd",  "Attack",     "Decay",
                                         "Sustain", "Release",  "Start Pt",   "End Pt",     "Autochop",
                                         "Start Vel", "End Vel", "Voice Grp", "Keyspan",    "",
                                         "File",    "Edit",     "New",        "Browse",     "Cancel",
                                         "Complete", "End",     "Start",      "Chop Start", "Chop End"};
    for (size_t i = 0; i < kPropertyCount; ++i)
        EXPECT_STREQ(kProperties[i]->fName, names[i]) << i;
    EXPECT_EQ(sPitchHandler.GetPropertyUnits(), AProperty::kFractionalUnits);
    EXPECT_EQ(sPanProperty.Minimum(), -70);
    EXPECT_EQ(sVoiceGroupHandler.Minimum(), -1);
    EXPECT_EQ(sStartPointHandler.GetPropertyUnits(), AProperty::kSampleFrameUnits);
    EXPECT_EQ(sKeyspanEndNoteHandler.GetPropertyUnits(), AProperty::kSemitoneUnits);
    EXPECT_FALSE(sEmptyPropHandler.Selectable());

    // The table's chop handlers come linked: start below end, end above start.
    sAutochopChopStartHandler.SetRange(0, 4);
    sAutochopChopEndHandler.SetRange(0, 4);
    sAutochopChopEndHandler.SetValue(4);
    sAutochopChopStartHandler.SetValue(0);
    sAutochopChopStartHandler.Increment(nullptr, 0, 0, 9);
    // In the range 0 to 4 with the end at 4, nine up from 0 stops at 3, one below the end.
    EXPECT_EQ(sAutochopChopStartHandler.GetValue(), 3);
}

TEST_F(KitHandlers, EveryCallerGetsItsOwnText)
{
    // Two threads format the same handler for different layers; neither sees the other's text.
    KitRef other(EmptyKit());
    // The other kit's layer at gain 5 formats as 127 and the fixture's layer at gain 0 as 0, so
    // any text mixed between the threads shows up as a mismatch.
    AddLayer(*other.get(), kNote, 0, fSample)->set_gain(5.0f);
    fLayer->set_gain(0.0f);
    std::atomic<int> wrong{0};
    auto format = [&](ADrumkit* kit, const char* expected) {
        // Each thread makes 20000 calls, and a single wrong text fails the test.
        for (int i = 0; i < 20000; ++i)
            if (sVolumeProperty.FormattedValue(kit, kNote, 0) != expected)
                ++wrong;
    };
    std::thread a(format, Kit(), "0");
    std::thread b(format, other.get(), "127");
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}
