// While the extra effect (bus 2) runs, what a sound sends to it leaves the main out and the
// rest stays there: a sound that sends nothing is heard unchanged, whatever the bus does.
#include "EffectsTestSupport.h"
#include "SamplerTestSupport.h"

#include "engine/effects/Effects.h"
#include "engine/effects/LadspaFX.h"

#include <gtest/gtest.h>

#include <algorithm>

using D2Urod::Effects;
using D2Urod::LadspaFX;
using namespace SamplerTest;

namespace
{
    class ExtraEffectShareTest : public SamplerFixture
    {
    protected:
        void SetUp() override
        {
            SamplerFixture::SetUp();
            LadspaFX* fx = LadspaFX::load(EffectsTest::TestPluginPath(), "test_stereo", 44100);
            ASSERT_NE(fx, nullptr);
            Effects::getInstance()->setLadspaFXStereo(fx, 2);
            fBus = Effects::getInstance()->getLadspaFX(2, 0);
            ASSERT_EQ(fBus, fx);
        }

        // Renders one buffer of a note sending `send` to bus 2 into the main out and the
        // bus's input.
        void RenderNote(float send)
        {
            std::fill(fBus->m_pBuffer_L, fBus->m_pBuffer_L + 256, 0.0f);
            std::fill(fBus->m_pBuffer_R, fBus->m_pBuffer_R + 256, 0.0f);
            auto instrument = MakeInstrument("1");
            instrument->set_fx_level(1.0f, 2);
            AddLayer(instrument, 0, MakeSample(Constant(256, 0.5f)));
            auto note = MakeNote(instrument);
            note->SetTrackEffectSend(2, send);
            fSampler.note_on(note);
            Render(256);
        }

        EffectsTest::PluginFolders fFolders;
        LadspaFX* fBus = nullptr;
    };
}

TEST_F(ExtraEffectShareTest, WhatASoundDoesNotSendStaysOnTheMainOut)
{
    const float dry = 0.5f * Gain();
    struct Case
    {
        bool enabled;
        float send;
        float main;   // share of the dry sound on the main out
        float bus;    // share in the bus's input
    };
    const Case kCases[] = {{false, 0.0f, 1.0f, 0.0f},  {false, 1.0f, 1.0f, 0.0f}, {true, 0.0f, 1.0f, 0.0f},
                           {true, 0.25f, 0.75f, 0.25f}, {true, 1.0f, 0.0f, 1.0f},  {true, 1.5f, 0.0f, 1.5f}};
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(std::string(c.enabled ? "on" : "off") + ", send " + std::to_string(c.send));
        fBus->setEnabled(c.enabled);
        RenderNote(c.send);
        EXPECT_FLOAT_EQ(fLeft[10], c.main * dry);
        EXPECT_FLOAT_EQ(fRight[10], c.main * dry);
        EXPECT_FLOAT_EQ(fBus->m_pBuffer_L[10], c.bus * dry);
        EXPECT_FLOAT_EQ(fBus->m_pBuffer_R[10], c.bus * dry);
    }
}
