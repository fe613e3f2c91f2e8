// The pattern as data: defaults, settings with their limits and broadcasts, track-index
// checks, track mute and solo with their saved copies, copies, names and kits.

#include "MidiTestSupport.h"
#include "PatternTestSupport.h"

#include "base/errors/AImplementationException.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/modes/model/pattern/APattern.h"
#include "firmware/modes/model/pattern/properties/APatternPropertyHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using PatternTest::AddNote;
using PatternTest::MessageLog;

namespace
{
class PatternTest : public MidiTest::Fixture
{
protected:
    // Reads each track's own muted flag, so it shows what actually plays once solos and pending
    // mutes are applied.
    std::vector<bool> Playing(const APattern& pattern)
    {
        std::vector<bool> playing;
        for (const ATrack* track = pattern.TracksBegin(); track != pattern.TracksEnd(); ++track)
            playing.push_back(!track->Muted());
        return playing;
    }
    // Sets the listed tracks to value and every other track to the opposite. Only({2}) means only
    // track 2 plays, and Only({0, 5}, false) means every track but 0 and 5 plays.
    static std::vector<bool> Only(std::initializer_list<int> tracks, bool value = true)
    {
        std::vector<bool> flags(APattern::kNumTracks, !value);
        for (int track : tracks)
            flags[track] = value;
        return flags;
    }

    APattern fPattern;
};
}

TEST_F(PatternTest, ANewPattern)
{
    EXPECT_FLOAT_EQ(120.0f, fPattern.Tempo());
    EXPECT_EQ(96, fPattern.Ppq());
    EXPECT_EQ(3, fPattern.TimeSignature());
    EXPECT_EQ(60, fPattern.ClickVolume());
    EXPECT_EQ(1, fPattern.MetronomeMode(0));
    EXPECT_EQ(1, fPattern.DubMode());
    EXPECT_EQ(1, fPattern.PreRoll());
    EXPECT_EQ(0, fPattern.Swing());
    EXPECT_EQ(1, fPattern.StepDivision(0));
    EXPECT_TRUE(fPattern.Writable());
    EXPECT_FALSE(fPattern.IsDirty());
    EXPECT_FALSE(fPattern.Loaded());
    EXPECT_FALSE(fPattern.Live());
    EXPECT_EQ(96, fPattern.GetQueueingInterval());
    for (int i = 0; i < APattern::kNumTracks; ++i)
    {
        // Tracks 8 and up are external, and each track's id equals its index.
        EXPECT_EQ(i >= 8, fPattern.TrackIsExternal(i)) << i;
        EXPECT_EQ(static_cast<uint32_t>(i), fPattern.Track(i).Id());
    }
}

// Every setter marks the pattern dirty, and the expected lists are what MessageLog caught of the
// watched messages. Tempo and time signature broadcast only when the pattern is live and the flag
// is set, and a signature change sends two messages. Swing, click volume, step division and
// quantization broadcast while not live. Metronome broadcasts even with the flag false, and dub
// mode and pre-roll send none of the watched messages.
TEST_F(PatternTest, SettingsStoreMarkAndBroadcast)
{
    struct Case
    {
        const char* what;
        bool live;
        std::function<void(APattern&)> change;
        std::vector<std::string> broadcasts;
    };
    const Case cases[] = {
        {"tempo, not live", false, [](APattern& p) { p.SetTempo(100.0f, true); }, {}},
        {"tempo, live", true, [](APattern& p) { p.SetTempo(100.0f, true); }, {"2007:100"}},
        {"tempo, live, quiet", true, [](APattern& p) { p.SetTempo(100.0f, false); }, {}},
        {"signature, live", true, [](APattern& p) { p.SetTimeSignature(6, true); }, {"2005:6", "2006:3"}},
        {"signature, not live", false, [](APattern& p) { p.SetTimeSignature(6, true); }, {}},
        {"swing", false, [](APattern& p) { p.SetSwing(50, true); }, {"2003:50"}},
        {"click volume", false, [](APattern& p) { p.SetClickVolume(0, 20, true); }, {"2008:20"}},
        {"step division", false, [](APattern& p) { p.SetStepDivision(0, 3, true); }, {"2004:3"}},
        {"quantize", false, [](APattern& p) { p.SetQuantization(2, 1, true); }, {"2002:1"}},
        {"metronome", false, [](APattern& p) { p.SetMetronomeMode(0, 2, false); }, {"2303:2"}},
        {"dub mode", false, [](APattern& p) { p.SetDubMode(0, true); }, {}},
        {"pre-roll", false, [](APattern& p) { p.SetPreRoll(2, true); }, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        APattern pattern;
        pattern.SetLive(c.live);
        MessageLog log({kMsgTempo, kMsgMeasureLength, kMsgBeatNote, kMsgPatternSwing, kMsgClickVolume,
                        kMsgPatternStepDivision, kMsgPatternQuantization, kMsgMetronomeMode});
        c.change(pattern);
        EXPECT_EQ(c.broadcasts, log.Take());
        EXPECT_TRUE(pattern.IsDirty());
    }
    // Pattern swing 50 reaches track 5 as 0.5 and marks it as needing requantizing.
    fPattern.SetSwing(50, false);
    EXPECT_FLOAT_EQ(0.5f, fPattern.Track(5).Swing());
    EXPECT_TRUE(fPattern.Track(5).NeedsQuantize());

    // Ppq accepts 480 and raises 0 to 1. Resetting the clock afterwards leaves later code at 96
    // ppq.
    fPattern.SetPpq(480);
    EXPECT_EQ(480, fPattern.Ppq());
    fPattern.SetPpq(0);
    EXPECT_EQ(1, fPattern.Ppq());
    ABeatClock::SetPpq(96);
}

TEST_F(PatternTest, TempoLimits)
{
    struct Case
    {
        float set;
        float want;
    };
    // Tempo is capped at 240 and 0.5 is kept. NaN ends at 240, and zero or negative values fall
    // back to 120.
    const Case cases[] = {{300.0f, 240.0f}, {0.5f, 0.5f}, {std::nanf(""), 240.0f}, {0.0f, 120.0f}, {-5.0f, 120.0f}};
    for (const Case& c : cases)
    {
        APattern pattern;
        pattern.SetTempo(c.set, false);
        EXPECT_FLOAT_EQ(c.want, pattern.Tempo()) << c.set;
    }
}

TEST_F(PatternTest, BadTrackIndicesThrowBeforeAnyChange)
{
    // Each operation given track -1 or 16 must throw AImplementationException with the
    // invalid-index text and leave a fresh pattern clean. LastPitchBendValue instead returns 0 for
    // those tracks without throwing.
    const std::function<void(APattern&, int)> operations[] = {
        [](APattern& p, int t) { p.Soloed(t); },
        [](APattern& p, int t) { p.MuteTrack(t, true); },
        [](APattern& p, int t) { p.SetBarLength(t, 8, false); },
        [](APattern& p, int t) { p.SetQuantization(t, 2, false); },
        [](APattern& p, int t) { p.SetMixxLevel(t, 3, false); },
        [](APattern& p, int t) { p.ClearTrack(t); },
        [](APattern& p, int t) { p.AssignKitToTrack(static_cast<ADrumkit*>(nullptr), t); },
        [](APattern& p, int t) { p.AddNoteEventToTrack(t, ANoteEvent(36, 1.0f, 0, -1, 0, 5)); },
        [](APattern& p, int t) { p.DeleteNoteEventRangeOnTrack(t, 36, 0, 10); },
        [](APattern& p, int t) { p.KitForTrack(t); },
    };
    for (int track : {-1, 16})
    {
        for (const auto& operation : operations)
        {
            APattern pattern;
            try
            {
                operation(pattern, track);
                ADD_FAILURE() << "no exception for track " << track;
            }
            catch (const AImplementationException& error)
            {
                EXPECT_NE(std::string::npos, std::string(error.what()).find("APattern. Invalid track index."));
            }
            EXPECT_FALSE(pattern.IsDirty());
        }
        EXPECT_FLOAT_EQ(0.0f, fPattern.LastPitchBendValue(track, 100));
    }
}

TEST_F(PatternTest, TrackMuteAndSolo)
{
    // While track 2 is soloed only it plays, even after it is muted. When the solo ends, the mutes
    // set during it take effect, so tracks 0, 2, 5 and 7 are silent.
    fPattern.MuteTrack(0, true);
    fPattern.MuteTrack(5, true);
    EXPECT_EQ(Only({0, 5}, false), Playing(fPattern));
    fPattern.SoloTrack(2, true);
    EXPECT_EQ(Only({2}), Playing(fPattern));
    fPattern.MuteTrack(2, true);
    EXPECT_EQ(Only({2}), Playing(fPattern));
    // A mute while another track is soloed waits for the solo to end.
    fPattern.MuteTrack(7, true);
    EXPECT_TRUE(fPattern.Muted(7));
    EXPECT_EQ(Only({2}), Playing(fPattern));
    fPattern.SoloTrack(2, false);
    EXPECT_EQ(Only({0, 2, 5, 7}, false), Playing(fPattern));
    EXPECT_TRUE(fPattern.AnyMutedTracks());
    EXPECT_FALSE(fPattern.AnySoloedTracks());

    // Note solos and mutes, unmuting all tracks and soloing track 9 after this snapshot are all
    // undone by RevertSoloMuteState.
    fPattern.SaveSoloMuteState();
    AddNote(fPattern.Track(1), 36, 0, 10);
    fPattern.SoloNoteEventsOnTrack(1, 36, true);
    fPattern.SoloNoteEventsOnTrack(1, 36, true);
    EXPECT_TRUE(fPattern.NoteOnTrackSoloed(1, 36));
    fPattern.MuteNoteEventsOnTrack(1, 40);
    fPattern.MuteAllTracks(false);
    fPattern.SoloTrack(9, true);
    fPattern.RevertSoloMuteState();
    EXPECT_EQ(Only({0, 2, 5, 7}, false), Playing(fPattern));
    EXPECT_FALSE(fPattern.Soloed(9));
    EXPECT_FALSE(fPattern.NoteOnTrackSoloed(1, 36));
    EXPECT_FALSE(fPattern.NoteOnTrackMuted(1, 40));
    // Two calls with the default argument leave the note unsoloed.
    fPattern.SoloNoteEventsOnTrack(1, 36);
    fPattern.SoloNoteEventsOnTrack(1, 36);
    EXPECT_FALSE(fPattern.NoteOnTrackSoloed(1, 36));

    APattern other;
    // Copies the mute and solo outcome without marking the target dirty.
    other.ApplyMuteSoloStateFrom(fPattern);
    EXPECT_EQ(Only({0, 2, 5, 7}, false), Playing(other));
    EXPECT_FALSE(other.IsDirty());
}

// A copy does not carry the mute, the read-only flag or the clean mark: it plays every track and
// is writable and dirty. It does keep the tempo and the events, and its tracks point back to the
// copy and keep their ids.
TEST_F(PatternTest, CopiesAreDirtyWritableAndPlayWhatTheyReport)
{
    fPattern.MuteTrack(0, true);
    fPattern.SetWritable(false);
    fPattern.Dirty(false);
    fPattern.SetTempo(99.0f, false);
    AddNote(fPattern.Track(3), 40, 10, 20);
    const APattern copy(fPattern);
    EXPECT_FALSE(copy.Muted(0));
    EXPECT_FALSE(copy.Track(0).Muted());
    EXPECT_TRUE(copy.IsDirty());
    EXPECT_TRUE(copy.Writable());
    EXPECT_FLOAT_EQ(99.0f, copy.Tempo());
    EXPECT_TRUE(copy.TrackHasEvents(3));
    EXPECT_EQ(&copy, copy.Track(3).Pattern());
    EXPECT_EQ(3u, copy.Track(3).Id());
}

TEST_F(PatternTest, NamesKitsAndDirtyMarks)
{
    // SetName forces the .tnpt extension and marks the pattern dirty only when its second argument
    // is true.
    fPattern.SetName(AHardwareFile("patterns/groove.txt", ""), false);
    EXPECT_EQ("groove.tnpt", fPattern.Name().GetFileName());
    EXPECT_FALSE(fPattern.IsDirty());
    fPattern.SetName(AHardwareFile("patterns/groove.tnpt", ""), true);
    EXPECT_EQ("groove.tnpt", fPattern.Name().GetFileName());
    EXPECT_TRUE(fPattern.IsDirty());

    fPattern.Dirty(false);
    // Deleting from an empty track returns false, and neither this delete nor AddNoteEventToTrack
    // sets the dirty mark.
    EXPECT_FALSE(fPattern.DeleteNoteEventRangeOnTrack(0, 36, 0, 100));
    EXPECT_FALSE(fPattern.IsDirty());
    fPattern.AddNoteEventToTrack(0, ANoteEvent(36, 1.0f, 0, -1, 0, 10));
    EXPECT_FALSE(fPattern.IsDirty());

    fPattern.SetWritable(false);
    fPattern.Dirty(false);
    // A read-only pattern refuses to save and stays clean.
    EXPECT_FALSE(fPattern.Save(true));
    EXPECT_FALSE(fPattern.IsDirty());

    // A kit under instruments is not a drum kit and one under drumkits is. The kit name is the
    // file name without its extension.
    fPattern.AssignKitToTrack(AHardwareFile("instruments/Bass.tndk", ""), 4);
    EXPECT_FALSE(fPattern.TrackIsDrumKit(4));
    fPattern.AssignKitToTrack(AHardwareFile("drumkits/Rock.tndk", ""), 5);
    EXPECT_TRUE(fPattern.TrackIsDrumKit(5));
    EXPECT_EQ("Rock", fPattern.KitNameForTrack(5));

    APattern empty;
    MessageLog log({kMsgBusyBegin, kMsgBusyEnd});
    // Even with no kits to load, ForceKitsToLoad sends the busy begin and busy end messages, in
    // that order.
    empty.ForceKitsToLoad();
    EXPECT_EQ((std::vector<std::string>{"2513", "2514"}), log.Take());

    // Property lookup is case-sensitive and the table has nine entries. The mixer table is
    // searched separately and holds VerbSnd.
    EXPECT_NE(APattern::PropertiesEnd(), APattern::PropertyNamed("Swing"));
    EXPECT_EQ(APattern::PropertiesEnd(), APattern::PropertyNamed("swing"));
    EXPECT_EQ(9, std::distance(APattern::PropertiesBegin(), APattern::PropertiesEnd()));
    EXPECT_NE(APattern::MixxPropertiesEnd(), APattern::MixxPropertyNamed("VerbSnd"));
}
