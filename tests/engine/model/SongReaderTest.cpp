/*
 * Drives SongReader through song XML written into a temporary folder, with two AFilesystem stores
 * mounted at its user and factory subfolders where the reader looks for samples. Each test writes
 * a file, reads it back into a Song and checks which values the reader took, defaulted, clamped or
 * refused: song-level fields, instruments and their layer samples, frame, pitch and pattern-size
 * ranges with their stderr messages, store path resolution, and the patterns, notes and playing
 * sequence. Files that do not parse or lack the song or instrumentList element give no Song at
 * all.
 */
#include "TempHome.h"

#include "engine/samples/Sample.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/model/InstrumentList.h"
#include "engine/model/Note.h"
#include "engine/model/Pattern.h"
#include "engine/model/PatternList.h"
#include "engine/model/Song.h"
#include "engine/model/SongReader.h"
#include "base/files/AFilesystem.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

using namespace D2Urod;

namespace
{
    // Creates each parent folder of path, one prefix per slash; the search starts at index 1 so a
    // leading slash is not taken as an empty folder, the part after the last slash is left alone,
    // and mkdir failing on an existing folder is ignored.
    void MakeFolders(const std::string& path)
    {
        for (std::string::size_type slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
            ::mkdir(path.substr(0, slash).c_str(), 0755);
    }

    // A short mono WAV file of `frames` frames.
    void WriteWav(const std::string& path, int frames)
    {
        MakeFolders(path);
        // 16-bit PCM mono at 44100 Hz with every frame 0.25, so each file holds exactly the frame
        // count later read back through get_total_frames.
        SF_INFO info {};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        // A fatal assertion in a void helper only leaves this helper; the calling test carries on.
        ASSERT_NE(file, nullptr) << path;
        std::vector<float> data(static_cast<size_t>(frames), 0.25f);
        sf_writef_float(file, data.data(), frames);
        sf_close(file);
    }

    // A store mounted at path; each reader gets one for user content and one for factory content.
    AFilesystem Store(const std::string& id, const std::string& path)
    {
        AFilesystem::MountInfo mount;
        mount.fMountPath = path;
        mount.fMounted = true;
        return AFilesystem(id, id, mount, "");
    }

    class SongReaderTest : public ::testing::Test
    {
    protected:
        // fFolder is declared before fUser and fFactory, so it is constructed first and its path
        // exists when the stores are mounted under it.
        SongReaderTest()
            : fUser(Store("songreader-user", fFolder / "user"))
            , fFactory(Store("songreader-factory", fFolder / "factory"))
        {
        }

        // Writes xml as song.d2song in the temp folder and reads it with a fresh reader over both
        // stores; the caller owns the Song, and a refused file gives an empty pointer.
        std::unique_ptr<Song> Read(const std::string& xml)
        {
            const std::string path = fFolder / "song.d2song";
            EXPECT_TRUE(TestSupport::WriteTextFile(path, xml));
            SongReader reader(fUser, fFactory);
            return std::unique_ptr<Song>(reader.readSong(path));
        }

        static std::string SongXml(const std::string& body)
        {
            return "<?xml version=\"1.0\"?>\n<song>" + body + "</song>\n";
        }

        TestSupport::TempFolder fFolder;
        AFilesystem fUser;
        AFilesystem fFactory;
    };
}

TEST_F(SongReaderTest, EmptySongTakesTheDefaults)
{
    // A song with the required containers but no values shows every default the reader fills in,
    // and its filename is the path it was read from.
    auto song = Read(SongXml("<instrumentList/><patternList/><patternSequence/>"));
    ASSERT_TRUE(song);
    EXPECT_EQ(song->get_name(), "Untitled Song");
    EXPECT_EQ(song->get_author(), "Unknown Author");
    EXPECT_FLOAT_EQ(song->m_fBPM, 120.0f);
    EXPECT_FLOAT_EQ(song->get_volume(), 0.5f);
    EXPECT_FLOAT_EQ(song->get_metronome_volume(), 0.5f);
    EXPECT_EQ(song->get_notes(), "...");
    EXPECT_FALSE(song->is_loop_enabled());
    EXPECT_EQ(song->get_mode(), Song::PATTERN_MODE);
    EXPECT_FLOAT_EQ(song->get_swing_factor(), 0.0f);
    EXPECT_FLOAT_EQ(song->get_humanize_time_value(), 0.0f);
    ASSERT_NE(song->get_instrument_list(), nullptr);
    EXPECT_EQ(song->get_instrument_list()->get_size(), 0u);
    ASSERT_NE(song->get_pattern_list(), nullptr);
    EXPECT_EQ(song->get_pattern_list()->get_size(), 0u);
    ASSERT_NE(song->get_pattern_group_vector(), nullptr);
    EXPECT_TRUE(song->get_pattern_group_vector()->empty());
    EXPECT_FALSE(song->m_bIsModified);
    EXPECT_EQ(song->get_filename(), fFolder / "song.d2song");
}

TEST_F(SongReaderTest, SongLevelValues)
{
    struct Case
    {
        const char* mode;
        Song::SongMode expected;
    };
    // Only the exact lowercase "song" selects song mode; other case, extra letters or an empty
    // value leave pattern mode.
    const Case cases[] = {{"song", Song::SONG_MODE}, {"Song", Song::PATTERN_MODE}, {"songs", Song::PATTERN_MODE},
                          {"", Song::PATTERN_MODE}, {"pattern", Song::PATTERN_MODE}};
    for (const auto& c : cases)
    {
        // The swing factor of 2.5 is capped at 1.0 when read.
        auto song = Read(SongXml(std::string("<version>0.9.4-dev</version><bpm>98.5</bpm><name>Groove</name>"
                                             "<loopEnabled>true</loopEnabled><swing_factor>2.5</swing_factor><mode>") +
                                 c.mode + "</mode><instrumentList/>"));
        ASSERT_TRUE(song) << c.mode;
        EXPECT_EQ(song->get_mode(), c.expected) << c.mode;
        EXPECT_FLOAT_EQ(song->m_fBPM, 98.5f);
        EXPECT_EQ(song->get_name(), "Groove");
        EXPECT_TRUE(song->is_loop_enabled());
        EXPECT_FLOAT_EQ(song->get_swing_factor(), 1.0f);
        // Missing pattern containers read as empty.
        ASSERT_NE(song->get_pattern_list(), nullptr);
        EXPECT_EQ(song->get_pattern_list()->get_size(), 0u);
    }
}

TEST_F(SongReaderTest, UnreadableFilesGiveNoSong)
{
    SongReader reader(fUser, fFactory);
    EXPECT_EQ(reader.readSong(fFolder / "absent.d2song"), nullptr);
    // Each of these fails as a whole: a missing file, XML cut off mid-element, text that is not
    // XML, a root other than song, and a song with no instrumentList.
    EXPECT_FALSE(Read("<song><instrumentList/><name>cut off"));           // does not parse
    EXPECT_FALSE(Read("this is not xml at all"));
    EXPECT_FALSE(Read("<other><instrumentList/></other>"));               // no "song"
    EXPECT_FALSE(Read(SongXml("<name>no instruments</name>")));           // no "instrumentList"
}

TEST_F(SongReaderTest, VersionIsKeptAlsoWhenTheSongIsRefused)
{
    const std::string path = fFolder / "refused.d2song";
    // The version is read before the missing instrumentList refuses the song, and the reader keeps
    // it for the caller to query afterwards.
    ASSERT_TRUE(TestSupport::WriteTextFile(path, SongXml("<version>0.9.4-dev</version>")));
    SongReader reader(fUser, fFactory);
    EXPECT_EQ(reader.readSong(path), nullptr);
    EXPECT_EQ(reader.get_version(), "0.9.4-dev");
}

TEST_F(SongReaderTest, InstrumentsAndTheirSamples)
{
    // clap.wav sits in the user store's samples folder, kick.wav in a drumkit folder of that
    // store, the 17 layer files in the factory store, and secret.wav in the temp folder itself.
    WriteWav(fFolder / "user/samples/clap.wav", 100);
    WriteWav(fFolder / "user/drumkits/Kit/kick.wav", 200);
    for (int i = 0; i < 17; ++i)
        WriteWav(fFolder / ("factory/samples/layer" + std::to_string(i) + ".wav"), 300);
    WriteWav(fFolder / "secret.wav", 50);   // outside both stores

    std::string layers;
    for (int i = 0; i < 17; ++i)
        layers += "<layer><filename>layer" + std::to_string(i) + ".wav</filename><min>0." + std::to_string(i % 10) +
                  "</min><sampleStartFrame>10</sampleStartFrame><sampleEndFrame>250</sampleEndFrame></layer>";

    // Seven instruments: one with an empty id is dropped; the rest cover the single-file form with
    // and without a drumkit, the layered form, and three names the reader must refuse, one absent,
    // one climbing out of the store with .., and one absolute path to a file that does exist.
    auto song = Read(SongXml(
        "<instrumentList>"
        "<instrument><id>7</id><name>clap</name><drumkit>-</drumkit><filename>clap.wav</filename>"
        "<muteGroup>x1</muteGroup><trigger_mode>2</trigger_mode><Release>500</Release><layer><filename>layer0.wav</filename></layer></instrument>"
        "<instrument><id></id><name>skipped</name><filename>clap.wav</filename></instrument>"
        "<instrument><id>9</id><name>kick</name><drumkit>Kit</drumkit><filename>kick.wav</filename></instrument>"
        "<instrument><id>3</id><name>layered</name><pan_L>0.2</pan_L><filterCutoff>0.4</filterCutoff>" + layers + "</instrument>"
        "<instrument><id>4</id><name>missing</name><filename>nowhere.wav</filename></instrument>"
        "<instrument><id>5</id><name>escape</name><filename>../../secret.wav</filename></instrument>"
        "<instrument><id>6</id><name>absolute</name><layer><filename>/" + (fFolder / "secret.wav") + "</filename></layer></instrument>"
        "</instrumentList>"));
    ASSERT_TRUE(song);
    InstrumentList* list = song->get_instrument_list();
    ASSERT_EQ(list->get_size(), 6u);

    // Numbered by their place in the list, from 0.
    const char* names[] = {"clap", "kick", "layered", "missing", "escape", "absolute"};
    // The file's ids 7, 9, 3, 4, 5 and 6 are replaced by list positions, so they read 0 to 5.
    for (unsigned i = 0; i < 6; ++i)
    {
        ASSERT_TRUE(list->get(i)) << i;
        EXPECT_EQ(list->get(i)->get_name(), names[i]);
        EXPECT_EQ(list->get(i)->get_id(), std::to_string(i));
    }

    auto clap = list->get(0);
    EXPECT_FALSE(clap->is_muted());
    EXPECT_EQ(clap->get_mute_group(), -1);   // "x1" holds no number: no group, the default
    EXPECT_EQ(clap->get_trigger_mode(), 2);
    // Release 500 comes from the Release element; fx levels not given default to 1.
    EXPECT_FLOAT_EQ(clap->get_adsr()->GetRelease(), 500.0f);
    EXPECT_FLOAT_EQ(clap->get_fx_level(2), 1.0f);
    ASSERT_TRUE(clap->ValidLayer(0));
    EXPECT_FALSE(clap->ValidLayer(1));   // the single-sample form ignores layers
    ASSERT_TRUE(clap->get_layer(0)->get_sample());
    // The 100 frames show the sample is the user store's clap.wav, not the 300-frame layer0.wav
    // named by the ignored layer element.
    EXPECT_EQ(clap->get_layer(0)->get_sample()->get_total_frames(), 100u);

    auto kick = list->get(1);
    EXPECT_FALSE(kick->is_muted());
    EXPECT_EQ(kick->get_mute_group(), -1);
    ASSERT_TRUE(kick->get_layer(0)->get_sample());
    // The drumkit name Kit sends the lookup into that kit's folder of the user store, giving the
    // 200-frame file.
    EXPECT_EQ(kick->get_layer(0)->get_sample()->get_total_frames(), 200u);

    auto layered = list->get(2);
    EXPECT_FALSE(layered->is_muted());
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(layered->ValidLayer(i)) << i;
    // Layer 1 was written with min 0.1 (1 % 10 gives the digit), takes pan_L 0.2 from the
    // instrument while pan_R keeps its 0.5 default, and gets the instrument's cutoff with no
    // filter switched on.
    const auto& second = layered->get_layer(1);
    EXPECT_FLOAT_EQ(second->get_start_velocity(), 0.1f);
    EXPECT_FLOAT_EQ(second->get_pan_l(), 0.2f);
    EXPECT_FLOAT_EQ(second->get_pan_r(), 0.5f);
    EXPECT_FLOAT_EQ(second->get_filter_cutoff(), 0.4f);
    EXPECT_FALSE(second->is_filter_active());
    ASSERT_TRUE(second->get_sample());
    // Start 10 and end 250 both fall within the 300-frame file, so both are applied.
    EXPECT_EQ(second->get_sample()->get_start_frame(), 10u);
    EXPECT_EQ(second->get_sample()->get_end_frame(), 250u);

    for (unsigned i = 3; i < 6; ++i)
    {
        // A refused file leaves the instrument in the list, muted, with a slot-0 layer that holds
        // no sample.
        auto refused = list->get(i);
        EXPECT_TRUE(refused->is_muted()) << names[i];
        ASSERT_TRUE(refused->ValidLayer(0)) << names[i];
        EXPECT_FALSE(refused->get_layer(0)->get_sample()) << names[i];
    }
}

TEST_F(SongReaderTest, NumbersBeyondTheirRangesAreRefusedWithAMessage)
{
    for (int i = 0; i < 5; ++i)
        WriteWav(fFolder / ("factory/samples/frames" + std::to_string(i) + ".wav"), 300);
    // Start and end frames that are no frame of any sample: ignored, the sample keeps its
    // range. A negative start is frame 0.
    const char* frames[][2] = {{"10", "1e10"}, {"inf", "250"}, {"nan", "-inf"}, {"-5", "4294967296"},
                               {"20", "200"}};
    std::string layers;
    for (int i = 0; i < 5; ++i)
        layers += "<layer><filename>frames" + std::to_string(i) + ".wav</filename><sampleStartFrame>" + frames[i][0] +
                  "</sampleStartFrame><sampleEndFrame>" + frames[i][1] + "</sampleEndFrame><pitch>" +
                  (i == 0 ? "inf" : "1") + "</pitch></layer>";
    // The reader's messages go to stderr, captured across the Read so they can be searched below.
    testing::internal::CaptureStderr();
    auto song = Read(SongXml("<instrumentList><instrument><id>1</id>" + layers + "</instrument></instrumentList>"
                             "<patternList>"
                             "<pattern><name>huge</name><size>3000000000</size></pattern>"
                             "<pattern><name>negative</name><size>-7</size></pattern>"
                             "<pattern><name>longest</name><size>16777216</size></pattern>"
                             "<pattern><name>beyond</name><size>16777217</size></pattern>"
                             "</patternList>"));
    const std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(song);

    struct Expected
    {
        unsigned start;
        unsigned end;
    };
    // Against 300-frame samples: an end of 1e10 is dropped and 300 stays; starts of inf and nan
    // are refused, leaving 0, as is the end of -inf; -5 becomes 0 and 4294967296, one past the
    // largest 32-bit unsigned value, is dropped; 20 to 200 is kept whole.
    const Expected expected[] = {{10, 300}, {0, 250}, {0, 300}, {0, 300}, {20, 200}};
    auto instrument = song->get_instrument_list()->get(0);
    for (int i = 0; i < 5; ++i)
    {
        const auto& sample = instrument->get_layer(i)->get_sample();
        ASSERT_TRUE(sample) << i;
        EXPECT_EQ(sample->get_start_frame(), expected[i].start) << i;
        EXPECT_EQ(sample->get_end_frame(), expected[i].end) << i;
    }
    EXPECT_FLOAT_EQ(instrument->get_layer(0)->get_pitch(), 0.0f);   // not finite: the default
    EXPECT_NE(messages.find("sampleEndFrame 1e+10 is not a frame number"), std::string::npos) << messages;
    EXPECT_NE(messages.find("sampleStartFrame inf is not a frame number"), std::string::npos) << messages;
    EXPECT_NE(messages.find("pitch inf is not a finite number"), std::string::npos) << messages;

    // Sizes outside 0 .. 2^24 read as no size (4294967295, which plays as a bar).
    PatternList* patterns = song->get_pattern_list();
    ASSERT_EQ(patterns->get_size(), 4u);
    // 3000000000 does not fit an int and is reported as 2147483647, -7 is below 0, and 16777217 is
    // one past 2^24 = 16777216, the largest size kept; all three out-of-range sizes become the
    // no-size value.
    EXPECT_EQ(patterns->get(0)->get_lenght(), 4294967295u);
    EXPECT_EQ(patterns->get(1)->get_lenght(), 4294967295u);
    EXPECT_EQ(patterns->get(2)->get_lenght(), 16777216u);
    EXPECT_EQ(patterns->get(3)->get_lenght(), 4294967295u);
    EXPECT_NE(messages.find("pattern \"huge\" has size 2147483647"), std::string::npos) << messages;
    EXPECT_NE(messages.find("pattern \"beyond\" has size 16777217"), std::string::npos) << messages;
}

TEST_F(SongReaderTest, SongsParseFromMemoryAndAFileEndingInsideAUtf8SequenceIsSafe)
{
    SongReader reader(fUser, fFactory);
    const std::string text = SongXml("<name>From memory</name><instrumentList/>");
    // parseSong reads a buffer directly, and the name passed in becomes the song's filename.
    std::unique_ptr<Song> song(reader.parseSong(text.data(), text.size(), "memory.d2song"));
    ASSERT_TRUE(song);
    EXPECT_EQ(song->get_name(), "From memory");
    EXPECT_EQ(song->get_filename(), "memory.d2song");

    // 38 bytes: the parser used to read past the end of such a file.
    const std::string broken = std::string("<?xml version=\"1.0\"?>\n<song><version>") + '\xC9';
    // The buffer ends inside a UTF-8 sequence one byte after <version>; the reader must stop at
    // the buffer's end, refuse the song and name the file in its stderr message.
    ASSERT_EQ(broken.size(), 38u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(reader.parseSong(broken.data(), broken.size(), "broken.d2song"), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("broken.d2song is not a readable song file"), std::string::npos);
}

TEST_F(SongReaderTest, ResolveStorePath)
{
    struct Case
    {
        const char* in;
        const char* out;   // nullptr when refused
    };
    // Store-relative paths are normalised: empty and . segments and backslashes collapse to single
    // forward slashes and a trailing slash is dropped; a .. segment anywhere, an absolute path or
    // an empty string is refused, while a name that merely starts with .. is an ordinary file.
    const Case cases[] = {
        {"samples/kick.wav", "samples/kick.wav"},
        {"samples//./kick.wav", "samples/kick.wav"},
        {"samples\\kick.wav", "samples/kick.wav"},
        {"samples/../kick.wav", nullptr},
        {"../kick.wav", nullptr},
        {"/etc/passwd", nullptr},
        {"", nullptr},
        {"samples/", "samples"},
        {"samples/..hidden.wav", "samples/..hidden.wav"},
    };
    for (const auto& c : cases)
    {
        std::string resolved;
        const bool ok = SongReader::ResolveStorePath(c.in, resolved);
        EXPECT_EQ(ok, c.out != nullptr) << c.in;
        // The resolved path is compared only when the call succeeds.
        if (ok && c.out != nullptr)
        {
            EXPECT_EQ(resolved, c.out) << c.in;
        }
    }
}

TEST_F(SongReaderTest, PatternsNotesAndSequence)
{
    // Notes name their instrument by list position, so 0 and 1 find a and b while 10, the id
    // written in the file, finds nothing and that note is dropped from pattern A.
    auto song = Read(SongXml(
        "<instrumentList>"
        "<instrument><id>10</id><name>a</name></instrument>"
        "<instrument><id>11</id><name>b</name></instrument>"
        "</instrumentList>"
        "<patternList>"
        "<pattern><name>A</name><size>192</size><noteList>"
        "<note><position>0</position><instrument>0</instrument></note>"
        "<note><position>48</position><velocity>0.5</velocity><length>24</length><pitch>2</pitch><instrument>1</instrument></note>"
        "<note><position>96</position><instrument>10</instrument></note>"   // the file's id: no longer matches
        "</noteList></pattern>"
        "<pattern><name>B</name><sequenceList>"
        "<sequence><noteList><note><position>12</position><instrument>99</instrument></note></noteList></sequence>"
        "<sequence><noteList><note><position>6</position><instrument>1</instrument></note></noteList></sequence>"
        "<sequence/>"
        "</sequenceList></pattern>"
        "<pattern><name>A</name><size>96</size></pattern>"
        "</patternList>"
        "<patternSequence>"
        "<patternID>A</patternID><patternID>X</patternID><patternID>B</patternID><patternID/>"
        "<group><patternID>A</patternID><patternID>B</patternID><patternID>X</patternID></group>"
        "<group/>"
        "</patternSequence>"));
    ASSERT_TRUE(song);
    PatternList* patterns = song->get_pattern_list();
    ASSERT_EQ(patterns->get_size(), 3u);
    Pattern* a = patterns->get(0);
    Pattern* b = patterns->get(1);
    EXPECT_EQ(a->get_lenght(), 192u);
    EXPECT_EQ(b->get_lenght(), 4294967295u);   // no size

    ASSERT_EQ(a->note_map.size(), 2u);
    const auto& first = a->note_map.find(0)->second;
    // Unset velocity and length read as 0.8 and -1.
    EXPECT_FLOAT_EQ(first->get_velocity(), 0.8f);
    EXPECT_EQ(first->get_lenght(), -1);
    EXPECT_EQ(first->get_instrument()->get_name(), "a");
    const auto& second = a->note_map.find(48)->second;
    EXPECT_FLOAT_EQ(second->get_velocity(), 0.5f);
    EXPECT_EQ(second->get_lenght(), 24);
    EXPECT_FLOAT_EQ(second->get_pitch(), 2.0f);
    EXPECT_EQ(second->get_instrument()->get_name(), "b");

    ASSERT_EQ(b->note_map.size(), 2u);   // the unmatched note is kept in this form
    EXPECT_FALSE(b->note_map.find(12)->second->get_instrument());
    // In the sequenceList form the empty sequence adds no notes, so B holds only the notes at 12
    // and 6.
    EXPECT_EQ(b->note_map.find(6)->second->get_instrument()->get_name(), "b");

    // Each bare patternID becomes its own group and each group element one group; the unknown X
    // and the empty patternID add nothing, X is left out of the group too, and the empty group
    // stays as an empty entry: [A], [B], [A, B], [].
    const std::vector<PatternList*>& sequence = *song->get_pattern_group_vector();
    ASSERT_EQ(sequence.size(), 4u);
    ASSERT_EQ(sequence[0]->get_size(), 1u);
    EXPECT_EQ(sequence[0]->get(0), a);   // the first pattern named A
    ASSERT_EQ(sequence[1]->get_size(), 1u);
    EXPECT_EQ(sequence[1]->get(0), b);
    ASSERT_EQ(sequence[2]->get_size(), 2u);
    EXPECT_EQ(sequence[2]->get(0), a);
    EXPECT_EQ(sequence[2]->get(1), b);
    EXPECT_EQ(sequence[3]->get_size(), 0u);
}

TEST_F(SongReaderTest, SongLoadWithoutAFileManagerStillReads)
{
    const std::string path = fFolder / "plain.d2song";
    ASSERT_TRUE(TestSupport::WriteTextFile(path, SongXml("<name>Plain</name><instrumentList>"
                                                         "<instrument><id>1</id><filename>x.wav</filename></instrument>"
                                                         "</instrumentList>")));
    // With no stores to search, x.wav gives no sample and the instrument is muted, yet the song
    // itself loads.
    std::unique_ptr<Song> song(Song::load(path));
    ASSERT_TRUE(song);
    EXPECT_EQ(song->get_name(), "Plain");
    EXPECT_TRUE(song->get_instrument_list()->get(0)->is_muted());
}
