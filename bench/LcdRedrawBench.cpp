// Time of one full redraw of a typical LCD screen into the 500 x 240 display: a header row, texts,
// a table of six rows, the gauge panel, a gauge row, an edit field and the level meter.
// Run with --benchmark_repetitions to get the median; the target is well under 2 ms.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/display/ADrawCircle.h"
#include "firmware/lcd/display/ADrawHorizontalRect.h"
#include "firmware/lcd/controls/AEditText.h"
#include "firmware/lcd/widgets/AGaugePanel.h"
#include "firmware/lcd/widgets/ALevelMeter.h"
#include "firmware/lcd/widgets/AScreenGauge.h"
#include "firmware/lcd/widgets/AScreenMultilineText.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenTable.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/lcd/widgets/AWarningLight.h"

namespace
{
    // Builds one fixed screen of widgets and times how long it takes to draw the whole of it into
    // a display. Every widget is a member of TypicalScreen and hangs off `background` or `header`
    // by pointer. The constructor only sets text, colours, values and selection. `Redraw` then
    // draws the widgets parent-first, in a fixed order. The benchmark draws once before timing. It
    // then repeats `Redraw` on the same display and reads back one pixel on each pass.
    struct TypicalScreen
    {
        // Members are built in declaration order, so `background` and `header` must stay declared
        // before any widget that takes their address. The initialiser list follows that same
        // order.
        TypicalScreen()
            : background(ARect(0, 0, 500, 240), nullptr, kDisplayColorMidnight),
              header(ARect(0, 0, 500, 29), &background, kDisplayColorSteelBlue),
              title(ARect(4, 0, 320, 29), "Pattern: Broken Beat 04", kJustifyCentredLeft, &header),
              tempo(ARect(330, 0, 100, 29), "120.0 BPM", kJustifyCentredRight, &header),
              overload(ARect(440, 0, 14, 29), kMsgEngineOverload, &header),
              midi(ARect(456, 0, 14, 29), kMsgMidiInputActivity, &header),
              table(ARect(6, 34, 252, 150), &background),
              prototype(ARect(6, 34, 10, 0), "", nullptr),
              gauges(ARect(262, 34, 198, 100), &background),
              name(ARect(262, 140, 198, 24), "Broken Beat 04", kJustifyTopLeft, &background, 24),
              help(ARect(6, 188, 252, 44), "Turn the data wheel to pick a pattern, then press PLAY.",
                   kJustifyCentredLeft, &background),
              meter(ARect(466, 34, 28, 199), &background)
        {
            title.SetTextSizeInPixels(16);
            tempo.SetTextSizeInPixels(14);
            overload.SetColor(kDisplayColorRed);
            midi.SetColor(kDisplayColorBrightGreen);
            overload.TurnOn();
            midi.TurnOn();

            prototype.SetErase(true);
            prototype.SetEraseColor(kDisplayColorNavy);
            prototype.SetTextSizeInPixels(13);
            // The widths add up to 248 pixels, inside the table's 252-pixel width.
            const unsigned long widths[3] = {30, 160, 58};
            // Layout takes its cell settings from `prototype`, so the erase flag, erase colour and
            // text size must be set on `prototype` before this call.
            table.Layout(&prototype, widths, 2);
            for (unsigned long row = 0; row < 6; ++row)
            {
                // Rows are filled 1 to 6: row 0 gets "1", "Pattern 11" and "x1", and row 5 gets
                // "6", "Pattern 16" and "x6".
                table.CellAt(row, 0)->SetText(std::to_string(row + 1));
                table.CellAt(row, 1)->SetText("Pattern " + std::to_string(row + 11));
                table.CellAt(row, 2)->SetText("x" + std::to_string(row + 1));
            }
            table.SetJustificationForColumn(2, kJustifyCentredRight);
            table.SelectCell(2, 1, true);
            table.ShowRowAndColumnAsSelected(true);

            for (int i = 0; i < AGaugePanel::kNumGauges; ++i)
                gauges.SetValue(i, 0.02f * static_cast<float>(i), 0.4f + 0.03f * static_cast<float>(i));

            for (int i = 0; i < 4; ++i)
            {
                // The four small gauges start at x 262, 312, 362 and 412, each 46 wide, so they
                // fit inside the gauge panel's span from 262 to 460.
                levels[i] = std::make_unique<AScreenGauge>(ARect(262 + 50 * i, 170, 46, 14), true, &background);
                levels[i]->SetValue(0.2f * static_cast<float>(i + 1));
                levels[i]->DoDrawThumb(true);
            }

            name.SetTextSizeInPixels(16);
            name.Select(true);
            help.SetTextSizeInPixels(12);
            meter.SetErase(true);
            meter.Update(0.5f, 0.3f, 0.9f, 0.7f);
        }

        void Redraw(ADisplay& display)
        {
            // Called before anything is drawn, so each timed pass draws the whole screen rather
            // than only what changed since the last pass.
            background.RedrawAll();
            background.Draw(display);
            header.Draw(display);
            title.Draw(display);
            tempo.Draw(display);
            // The template argument picks the shape of the light: a circle here, a horizontal bar
            // for the MIDI light.
            overload.Draw<ADrawCircle>(display);
            midi.Draw<ADrawHorizontalRect>(display);
            table.Draw(display);
            gauges.Draw(display);
            for (auto& level : levels)
                level->Draw(display);
            name.Draw(display);
            help.Draw(display);
            meter.Draw(display);
        }

        AScreenRect background;
        AScreenRect header;
        AScreenText title;
        AScreenText tempo;
        AWarningLight overload;
        AWarningLight midi;
        AScreenTable<AScreenText, 6, 3> table;
        AScreenText prototype;
        AGaugePanel gauges;
        std::unique_ptr<AScreenGauge> levels[4];
        AEditText name;
        AScreenMultilineText help;
        ALevelMeter meter;
    };

    void BM_FullLcdRedraw(benchmark::State& state)
    {
        ADisplay display;
        TypicalScreen screen;
        // The untimed first draw keeps one-time costs out of the measured passes.
        screen.Redraw(display);
        for (auto _ : state)
        {
            screen.Redraw(display);
            // Reading a pixel through DoNotOptimize gives the drawing a visible use, so the
            // compiler cannot drop it.
            benchmark::DoNotOptimize(display.Buffer().getPixelAt(250, 120));
        }
    }
}

BENCHMARK(BM_FullLcdRedraw)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
