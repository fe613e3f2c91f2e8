/*
 * Builds the factory demo patterns. All pairs each demo's file path with a function that fills a
 * pattern. Build loads a template pattern from the factory filesystem, runs that function, then
 * stretches the unused tracks, gives them a kit and marks the pattern read-only. Each demo
 * function sets tempo, time signature and swing, then for each track it uses picks a kit, bar
 * length, quantization and mixer strip and lays down hits from step strings through Row. A digit
 * in a step string is a velocity, any other character a rest, and tick positions follow from 96
 * ticks per quarter note.
 */
#include "DemoPatterns.h"

#include "base/files/AFilesystem.h"
#include "base/files/AHardwareFile.h"
#include "firmware/modes/model/pattern/AControlEvent.h"
#include "firmware/modes/model/pattern/ANoteEvent.h"
#include "firmware/modes/model/pattern/APattern.h"

#include <algorithm>
#include <cstring>

namespace DemoPatterns
{
namespace
{
    // Build loads this pattern before any demo function runs, so the demos start from the
    // template's settings. The kit paths are resolved against the factory filesystem.
    const char* const kTemplate = "patterns/NewPattern.tnpt";
    const char* const kAcoustic = "drumkits/Acoustic Studio.tndk";
    const char* const kElectro = "drumkits/Electro Circuit.tndk";
    const char* const kLoFi = "drumkits/Lo-Fi Dust.tndk";
    const char* const kWorld = "drumkits/World Percussion.tndk";

    // A sixteenth is 24 ticks and an eighth 48, so a bar of 16 sixteenths or of 12 eighths (12/8)
    // spans 384 or 576 ticks.
    constexpr int kPpq = 96;
    constexpr int kSixteenth = kPpq / 4;
    constexpr int kEighth = kPpq / 2;

    // Time-signature indices.
    constexpr int kFourFour = 3;
    constexpr int kTwelveEight = 9;

    // A step's velocity: '1' (0.2) to '9' (1.0); any other character is a rest.
    float Velocity(char step)
    {
        // For example '5' gives 0.2 + 0.1 * 4 = 0.6. A '.' gives 0, which Row skips as a rest.
        return step >= '1' && step <= '9' ? 0.2f + 0.1f * static_cast<float>(step - '1') : 0.0f;
    }

    // Plays `note` on the steps of `steps` (one character a step of `stepTicks`, from tick
    // `from`), each a short hit as a pad press and release records it.
    void Row(ATrack& track, int note, int stepTicks, const char* steps, int from = 0)
    {
        // Half a step, capped at 12 ticks. Sixteenths give 24 / 2 = 12 and eighths give 48 / 2 =
        // 24, capped to 12, so every hit in these demos lasts 12 ticks.
        const int gate = stepTicks / 2 < 12 ? stepTicks / 2 : 12;
        const int count = static_cast<int>(std::strlen(steps));
        for (int i = 0; i < count; ++i)
        {
            const float velocity = Velocity(steps[i]);
            if (velocity <= 0.0f)
                continue;
            // For example the fifth sixteenth step from tick 0 sits at 4 * 24 = 96, with its
            // release at 108.
            const int tick = from + i * stepTicks;
            // Each hit is a note-on and a separate zero-velocity note at tick + gate, both without
            // a duration.
            ANoteEvent on(static_cast<uint32_t>(note), velocity, tick, -1, 0, ANoteEvent::kNoDuration);
            ANoteEvent off(static_cast<uint32_t>(note), 0.0f, tick + gate, -1, 0, ANoteEvent::kNoDuration);
            track.AddNoteEvent(on, false);
            track.AddNoteEvent(off, false);
        }
    }

    // The values SetUpTrack passes, in order, to the level, pan, freak send, delay send and verb
    // send setters of the track's mixer strip.
    struct Strip
    {
        int level;
        int pan;
        int freak;
        int delay;
        int verb;
    };

    // Gives the track a factory kit, marks it internal and sets its bar length and sixteenth
    // quantization. The sixteenth quantization applies to the eighth-note 12/8 demo too. Then the
    // strip's five values go to the mixer at the same index.
    void SetUpTrack(APattern& pattern, int index, const AFilesystem& factory, const char* kit, int bars,
                    const Strip& strip)
    {
        ATrack& track = pattern.Track(index);
        track.SetKit(AHardwareFile(kit, factory));
        track.SetExternal(false);
        track.SetBarLength(bars);
        track.SetQuantization(kQuantizeSixteenth);
        pattern.SetMixxLevel(index, strip.level, false);
        pattern.SetMixxPan(index, strip.pan, false);
        pattern.SetMixxFreakSend(index, strip.freak, false);
        pattern.SetMixxDelaySend(index, strip.delay, false);
        pattern.SetMixxVerbSend(index, strip.verb, false);
    }

    // Sets the tick resolution that the step constants above assume, along with the signature
    // index, tempo and swing.
    void SetUpPattern(APattern& pattern, float tempo, int signature, int swing)
    {
        pattern.SetPpq(kPpq);
        pattern.SetTimeSignature(signature, false);
        pattern.SetTempo(tempo, false);
        pattern.SetSwing(swing, false);
    }

    // A straight 4/4 groove of two bars on the acoustic kit. Its first track holds the kick
    // and the snare, one on every beat.
    void StudioBackbeat(APattern& pattern, const AFilesystem& factory)
    {
        enum { kKick = 0, kSnare = 2, kClosedHat = 6, kCrash = 12, kTambourine = 15 };
        SetUpPattern(pattern, 96.0f, kFourFour, 0);

        SetUpTrack(pattern, 0, factory, kAcoustic, 2, {110, 0, 0, 0, 30});
        // 32 sixteenth steps fill the two bars this track was given; the kicks fall on ticks 0,
        // 192, 384 and 576.
        Row(pattern.Track(0), kKick, kSixteenth, "9.......7.......8.......8.......");
        Row(pattern.Track(0), kSnare, kSixteenth, "....8.......9.......7.......9...");

        SetUpTrack(pattern, 1, factory, kAcoustic, 1, {80, -15, 0, 10, 20});
        // 16 steps, one bar, matching this track's bar length of 1.
        Row(pattern.Track(1), kClosedHat, kSixteenth, "7.4.6.4.7.4.6.5.");

        SetUpTrack(pattern, 2, factory, kAcoustic, 2, {72, 40, 0, 0, 70});
        Row(pattern.Track(2), kCrash, kSixteenth, "6...............................");

        SetUpTrack(pattern, 3, factory, kAcoustic, 2, {68, -45, 0, 40, 50});
        Row(pattern.Track(3), kTambourine, kSixteenth, "....................4.......5...");
    }

    // A faster electronic pattern in sixteenths with swing: a one-bar kick and hats over a
    // two-bar clap and cowbell line and a four-bar tom fill.
    void CircuitShuffle(APattern& pattern, const AFilesystem& factory)
    {
        enum { kKick = 0, kClap = 3, kSnap = 4, kLowTom = 5, kClosedHat = 6, kMidTom = 7, kCowbell = 8,
               kHighTom = 9, kOpenHat = 10, kBoom = 14 };
        SetUpPattern(pattern, 124.0f, kFourFour, 30);

        SetUpTrack(pattern, 0, factory, kElectro, 1, {115, 0, 0, 0, 0});
        Row(pattern.Track(0), kKick, kSixteenth, "9...8...9...8...");

        SetUpTrack(pattern, 1, factory, kElectro, 2, {95, 0, 0, 10, 45});
        Row(pattern.Track(1), kClap, kSixteenth, "....8.......9.......8.......9...");
        Row(pattern.Track(1), kSnap, kSixteenth, "...............................3");

        SetUpTrack(pattern, 2, factory, kElectro, 1, {78, 20, 0, 15, 0});
        Row(pattern.Track(2), kClosedHat, kSixteenth, "64.464.364.464.5");

        SetUpTrack(pattern, 3, factory, kElectro, 1, {70, -20, 0, 0, 15});
        Row(pattern.Track(3), kOpenHat, kSixteenth, "..7...6...7...8.");

        SetUpTrack(pattern, 4, factory, kElectro, 2, {65, 50, 0, 60, 10});
        Row(pattern.Track(4), kCowbell, kSixteenth, "......5.....4.........5.....4.6.");

        SetUpTrack(pattern, 5, factory, kElectro, 4, {85, -10, 0, 0, 35});
        // The offset 3 * 16 * 24 = 1152 is the start of bar four, so the fill plays only in the
        // last bar of this four-bar track: high tom at 1440 and 1464, mid tom at 1488, low tom at
        // 1512.
        Row(pattern.Track(5), kHighTom, kSixteenth, "............67..", 3 * 16 * kSixteenth);
        Row(pattern.Track(5), kMidTom, kSixteenth, "..............7.", 3 * 16 * kSixteenth);
        Row(pattern.Track(5), kLowTom, kSixteenth, "...............8", 3 * 16 * kSixteenth);

        SetUpTrack(pattern, 6, factory, kElectro, 4, {90, 0, 40, 0, 20});
        // One hit at tick 0 of a four-bar track, so it sounds once every four bars.
        Row(pattern.Track(6), kBoom, kSixteenth, "7");
    }

    // A 12/8 percussion pattern in eighths: the bell line over surdo, congas, shaker,
    // bongos and triangle, each track one or two bars.
    void CongaTwelve(APattern& pattern, const AFilesystem& factory)
    {
        enum { kSurdo = 0, kShaker = 1, kCongaLow = 2, kCongaSlap = 3, kCongaHigh = 4, kBongoLow = 5,
               kBongoHigh = 7, kTriangle = 10, kAgogoHigh = 14 };
        SetUpPattern(pattern, 116.0f, kTwelveEight, 0);

        SetUpTrack(pattern, 0, factory, kWorld, 1, {88, 30, 0, 0, 25});
        // 12 eighth steps make one 12/8 bar of 576 ticks, matching the track's bar length of 1.
        Row(pattern.Track(0), kAgogoHigh, kEighth, "8.6.77.6.7.6");

        SetUpTrack(pattern, 1, factory, kWorld, 2, {110, 0, 0, 0, 15});
        Row(pattern.Track(1), kSurdo, kEighth, "9.....7.....9.....7..6..");

        SetUpTrack(pattern, 2, factory, kWorld, 2, {95, -25, 0, 0, 30});
        Row(pattern.Track(2), kCongaLow, kEighth, "......7...........7.6...");
        Row(pattern.Track(2), kCongaSlap, kEighth, "....8...........8.......");
        Row(pattern.Track(2), kCongaHigh, kEighth, "...6.....6.5...6.....7.6");

        SetUpTrack(pattern, 3, factory, kWorld, 1, {70, 45, 0, 20, 10});
        Row(pattern.Track(3), kShaker, kEighth, "735635735636");

        SetUpTrack(pattern, 4, factory, kWorld, 2, {80, -50, 0, 0, 35});
        // The offset 12 * 48 = 576 starts the second bar, so the bongos play only there in this
        // two-bar track.
        Row(pattern.Track(4), kBongoHigh, kEighth, "6.5..7.5.6..", 12 * kEighth);
        Row(pattern.Track(4), kBongoLow, kEighth, "..........7.", 12 * kEighth);

        SetUpTrack(pattern, 5, factory, kWorld, 2, {60, 60, 0, 30, 80});
        Row(pattern.Track(5), kTriangle, kEighth, "5...........4...........");
    }

    // A half-time lo-fi beat with swing: the snare on the third beat, soft ghost notes, and
    // a hat track through a low-pass filter that the modulation opens in its last two bars.
    void DustyHalfTime(APattern& pattern, const AFilesystem& factory)
    {
        enum { kKick = 0, kRim = 1, kSnare = 2, kTightSnare = 4, kClosedHat = 6, kShaker = 8, kKnock = 11,
               kCrash = 12 };
        SetUpPattern(pattern, 80.0f, kFourFour, 35);

        SetUpTrack(pattern, 0, factory, kLoFi, 2, {112, 0, 0, 0, 10});
        Row(pattern.Track(0), kKick, kSixteenth, "9......7.8......9.........7.....");

        SetUpTrack(pattern, 1, factory, kLoFi, 1, {100, 5, 0, 15, 60});
        Row(pattern.Track(1), kSnare, kSixteenth, "........9.......");
        Row(pattern.Track(1), kTightSnare, kSixteenth, "...........3..2.");

        SetUpTrack(pattern, 2, factory, kLoFi, 4, {82, -20, 0, 0, 15});
        // Bars start at 0, 384, 768 and 1152. Only the fourth bar uses the variant string with its
        // extra last hits.
        for (int bar = 0; bar < 4; ++bar)
            Row(pattern.Track(2), kClosedHat, kSixteenth, bar == 3 ? "6.3.5.3.6.3.5.43" : "6.3.5.3.6.3.5.3.",
                bar * 16 * kSixteenth);
        pattern.SetMixxFilterMode(2, 1, false);   // low pass
        pattern.SetMixxFilterParamOneValue(2, 48, false);
        pattern.SetMixxFilterParamTwoValue(2, 70, false);
        // The modulation opens the filter over bar three and closes it again in bar four.
        const int sweepStart = 2 * 16 * kSixteenth;
        const float sweep[] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f,
                               0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0.0f};
        for (int i = 0; i < 16; ++i)
        {
            AControlEvent move(AControlEvent::kControllerModulation, sweep[i], sweepStart + i * kEighth);
            pattern.Track(2).AddControlEvent(move, false);
        }

        SetUpTrack(pattern, 3, factory, kLoFi, 1, {55, 40, 0, 10, 5});
        Row(pattern.Track(3), kShaker, kSixteenth, "2313231323132314");

        SetUpTrack(pattern, 4, factory, kLoFi, 2, {70, 25, 0, 70, 20});
        Row(pattern.Track(4), kRim, kSixteenth, "......5...............4.........");
        Row(pattern.Track(4), kKnock, kSixteenth, "..............................4.");

        SetUpTrack(pattern, 5, factory, kLoFi, 4, {58, -35, 0, 0, 90});
        Row(pattern.Track(5), kCrash, kSixteenth, "5");
    }
}

const std::vector<Demo>& All()
{
    // A function-local static, built on the first call and returned by reference afterwards; its
    // order is the demos' order.
    static const std::vector<Demo> kAll = {
        {kEveryBeatPath, StudioBackbeat},
        {"patterns/Electronic/Circuit Shuffle.tnpt", CircuitShuffle},
        {"patterns/Percussion/Conga Twelve.tnpt", CongaTwelve},
        {"patterns/Lo-Fi/Dusty Half-Time.tnpt", DustyHalfTime},
    };
    return kAll;
}

bool Build(const Demo& demo, const AFilesystem& factory, APattern& pattern)
{
    // If the template fails to load, false comes back before the demo function runs.
    if (!pattern.Load(AHardwareFile(kTemplate, factory)))
        return false;
    demo.build(pattern, factory);
    // The tracks left empty span the pattern (they count towards its length) and play the
    // first track's kit, or stay external as in the template.
    int bars = 1;
    for (const ATrack* track = pattern.TracksBegin(); track != pattern.TracksEnd(); ++track)
        if (track->HasNotes())
            bars = std::max(bars, track->BarLength());
    for (ATrack* track = pattern.TracksBegin(); track != pattern.TracksEnd(); ++track)
    {
        // A track with notes or control events is left as the demo set it. Only untouched tracks
        // take the common length and, unless external, the first track's kit.
        if (track->HasNotes() || track->ControlEventCount() > 0)
            continue;
        track->SetBarLength(bars);
        if (!track->IsExternal())
            track->SetKit(pattern.Track(0).KitPath());
    }
    // Set last, after every track change, so the finished demo is marked read-only.
    pattern.SetWritable(false);
    return true;
}
}
