// The pattern file: its tree, round trips of every element, defaults and limits on reading,
// malformed and hostile files, failed saves, the embedded state with its kit list, the
// shipped template and deleting files.

#include "PatternFilesFixture.h"

#include "engine/core/facade/Core.h"
#include "engine/model/InstrumentList.h"
#include "base/xml/XmlFile.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/model/pattern/file/APatternFile.h"
#include "firmware/modes/model/pattern/APattern.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "platform/PlatformPaths.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace
{
// Fixture for reading and writing pattern files in the test's user and factory stores.
class PatternFileTest : public PatternFilesFixture
{
protected:

    // A file under "patterns/" in the user filesystem.
    AHardwareFile UserPattern(const std::string& name) const
    {
        return AHardwareFile("patterns/" + name, fManager->GetUserFilesystem());
    }
    void WriteText(const AHardwareFile& file, const std::string& text)
    {
        // Parent folders are made first so that files can be planted in folders that do not exist
        // yet; the text is written in binary so its bytes, CRLF included, stay as given.
        std::filesystem::create_directories(std::filesystem::path(file.GetAbsolutePath()).parent_path());
        std::ofstream(file.GetAbsolutePath(), std::ios::binary) << text;
    }
    // The pattern read from a "Pattern" element given as text.
    void Read(APattern& pattern, const std::string& xml)
    {
        // The text goes through XmlFile::Parse first; a parse failure ends only this helper
        // through ASSERT_TRUE, and the caller's later checks still run.
        TiXmlDocument document;
        std::string error;
        ASSERT_TRUE(XmlFile::Parse(xml.data(), xml.size(), document, error)) << error;
        // Only the root element is handed to the reader, which is the way embedded patterns are
        // read.
        APatternFile::LoadFromXml(&pattern, *document.RootElement());
    }
    static std::vector<std::string> ChildNames(const TiXmlElement* element)
    {
        // Names of the direct child elements in document order; text and comment nodes are
        // skipped.
        std::vector<std::string> names;
        for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
            names.push_back(child->Value());
        return names;
    }
    static std::string Text(const TiXmlElement* element, const char* name)
    {
        const TiXmlElement* child = element->FirstChildElement(name);
        // Returns "" both when the child is missing and when it has no text, so callers cannot
        // tell those cases apart.
        return child != nullptr && child->GetText() != nullptr ? child->GetText() : "";
    }
};

// Every value of a pattern and its tracks, as text.
std::string Describe(const APattern& pattern)
{
    // Floats go through the stream's default six significant digits, so two patterns whose floats
    // differ only beyond that still describe alike.
    std::ostringstream text;
    text << pattern.Writable() << " " << pattern.Ppq() << " " << pattern.Tempo() << " " << pattern.DubMode() << " "
         << pattern.Swing() << " " << pattern.TimeSignature() << " " << pattern.PreRoll() << " "
         << pattern.ClickVolume() << " " << pattern.MetronomeMode(0) << " " << pattern.StepDivision(0) << "\n";
    // One line per track, then one indented line per note event and per control event, so equal
    // descriptions mean equal tracks, events and order.
    for (const ATrack* track = pattern.TracksBegin(); track != pattern.TracksEnd(); ++track)
    {
        const AMixx& mixx = track->Mixx();
        text << track->Id() << " " << track->KitPath().GetRelativePath() << " " << track->BarLength() << " "
             << track->Quantization() << " " << track->IsExternal() << " " << mixx.Level() << " " << mixx.Pan() << " "
             << mixx.FreakSend() << " " << mixx.DelaySend() << " " << mixx.VerbSend() << " " << mixx.FilterMode()
             << " " << mixx.FilterParam(0).first << "=" << mixx.FilterParam(0).second << " "
             << mixx.FilterParam(1).first << "=" << mixx.FilterParam(1).second << "\n";
        // Each note event shows its on note, velocity, raw tick, offset and duration, and its raw
        // off tick.
        for (auto it = track->StartNoteEvent(); it != track->EndNoteEvent(); ++it)
            text << "  " << it->fOn.fNote << " " << it->fOn.fVelocity << " " << it->fOn.RawTick() << " "
                 << it->fOn.fOffset << " " << it->fOn.fDuration << " " << it->fRawOffTick << "\n";
        for (auto it = track->StartControlEvent(); it != track->EndControlEvent(); ++it)
            text << "  c" << it->fControllerId << " " << it->fValue << " " << it->fTick << "\n";
    }
    return text.str();
}

// A pattern with every value away from its default.
void Fill(APattern& pattern)
{
    // The same settings as the byte tests' fixtures, plus events on every track.
    pattern.SetTempo(133.3333f, false);
    pattern.SetPpq(480);
    pattern.SetDubMode(0, false);
    pattern.SetSwing(35, false);
    pattern.SetTimeSignature(6, false);
    pattern.SetPreRoll(2, false);
    pattern.SetClickVolume(90, false);
    pattern.SetMetronomeMode(0, 2, false);
    pattern.SetStepDivision(0, 6, false);
    for (int t = 0; t < APattern::kNumTracks; ++t)
    {
        ATrack& track = pattern.Track(t);
        track.SetBarLength(1 + t);
        track.SetQuantization(static_cast<QuantizeIndex>(t % 9));
        track.SetExternal(t % 3 == 0);
        pattern.SetMixxLevel(t, 10 + t, false);
        pattern.SetMixxPan(t, t - 8, false);
        pattern.SetMixxFreakSend(t, 1, false);
        pattern.SetMixxDelaySend(t, 2, false);
        pattern.SetMixxVerbSend(t, 3, false);
        pattern.SetMixxFilterMode(t, t % 8, false);
        pattern.SetMixxFilterParamOneValue(t, 20 + t, false);
        pattern.SetMixxFilterParamTwoValue(t, 40 + t, false);
        // Track t strikes note 36 + t at tick 10t and releases it 7 ticks later; odd tracks carry
        // an offset of -2.
        ANoteEvent on(36 + static_cast<uint32_t>(t), 0.787402f, 10 * t, -1, 0, -1);
        on.SetOffset(t % 2 == 0 ? 0 : -2);
        ANoteEvent off(36 + static_cast<uint32_t>(t), 0.0f, 10 * t + 7, -1, 0, -1);
        track.AddNoteEvent(on, false);
        track.AddNoteEvent(off, false);
        // A note given 48 as its last constructor argument and no off event; after a reload each
        // track holds two note events, the on/off pair counting as one.
        ANoteEvent whole(90, 1.0f, 100, -1, 0, 48);
        track.AddNoteEvent(whole, false);
        AControlEvent bend(1, -1.5f, 5 + t);
        track.AddControlEvent(bend, false);
    }
}
}

// Writes one pattern's tree and checks element names, their order and their text.
TEST_F(PatternFileTest, TheTreeAsWritten)
{
    APattern pattern;
    pattern.SetTempo(133.3333f, false);
    pattern.SetWritable(false);
    pattern.Track(0).SetKit(FactoryFile("drumkits/Acoustic Studio.tndk"));
    pattern.SetMixxFilterMode(0, 6, false);
    ANoteEvent on(36, 0.5f, 0, -1, 0, -1);
    ANoteEvent off(36, 0.0f, 24, -1, 0, -1);
    pattern.Track(0).AddNoteEvent(on, false);
    pattern.Track(0).AddNoteEvent(off, false);
    AControlEvent modulation(2, 0.25f, 96);
    pattern.Track(0).AddControlEvent(modulation, false);
    TiXmlElement root(APatternFile::RootNodeName());
    // WriteTree fills the given root element only; no file or document is involved.
    APatternFile::WriteTree(pattern, root);

    // The child order is fixed, so any change of order in the writer shows up here.
    EXPECT_EQ((std::vector<std::string>{"Notes", "Writable", "PPQ", "Version", "Tempo", "Rec_Mode", "Swing", "Signature",
                                        "Pre_roll", "Click_Vol", "Click", "Step_Div", "TrackList"}),
              ChildNames(&root));
    EXPECT_EQ("Created with the Tandor", Text(&root, "Notes"));
    EXPECT_EQ("false", Text(&root, "Writable"));
    // A fresh pattern writes PPQ 96, Rec_Mode 1 and Signature 3 without any setter having been
    // called.
    EXPECT_EQ("96", Text(&root, "PPQ"));
    EXPECT_EQ("1", Text(&root, "Version"));
    // Only six significant digits are written, the same short form that the FloatText cases at the
    // end expect.
    EXPECT_EQ("133.333", Text(&root, "Tempo"));
    EXPECT_EQ("1", Text(&root, "Rec_Mode"));
    EXPECT_EQ("3", Text(&root, "Signature"));
    const TiXmlElement* tracks = root.FirstChildElement("TrackList");
    // The TrackList always holds 16 Track elements, including tracks with no kit and no events.
    EXPECT_EQ(std::vector<std::string>(16, "Track"), ChildNames(tracks));
    const TiXmlElement* track = tracks->FirstChildElement("Track");
    EXPECT_EQ((std::vector<std::string>{"KitReference", "BarLength", "Quantization", "External", "Mixx", "EventList",
                                        "ControlEventList"}),
              ChildNames(track));
    // The kit path is written relative to its store, with the store's name beside it.
    EXPECT_EQ("drumkits/Acoustic Studio.tndk", Text(track->FirstChildElement("KitReference"), "FilePath"));
    EXPECT_EQ("Factory",
              Text(track->FirstChildElement("KitReference")->FirstChildElement("Filesystem"), "FilesystemName"));
    EXPECT_EQ("4", Text(track, "Quantization"));
    EXPECT_EQ("false", Text(track, "External"));
    EXPECT_EQ((std::vector<std::string>{"Level", "Pan", "FreakSend", "DelaySend", "VerbSend", "FilterMode", "Freq",
                                        "Gain"}),
              ChildNames(track->FirstChildElement("Mixx")));
    const TiXmlElement* events = track->FirstChildElement("EventList");
    // The on and off events of the note without a duration are written as two NoteEvent entries.
    ASSERT_EQ(2u, ChildNames(events).size());
    const TiXmlElement* written = events->FirstChildElement("NoteEvent");
    EXPECT_EQ((std::vector<std::string>{"Note", "Volume", "When", "Offset", "Duration"}), ChildNames(written));
    EXPECT_EQ("0.5", Text(written, "Volume"));
    const TiXmlElement* writtenOff = written->NextSiblingElement();
    EXPECT_EQ("0", Text(writtenOff, "Volume"));
    EXPECT_EQ("24", Text(writtenOff, "When"));
    // The off entry carries Duration -1.
    EXPECT_EQ("-1", Text(writtenOff, "Duration"));
    const TiXmlElement* control = track->FirstChildElement("ControlEventList")->FirstChildElement("ControlEvent");
    EXPECT_EQ((std::vector<std::string>{"Controller", "Value", "When"}), ChildNames(control));
    EXPECT_EQ("0.25", Text(control, "Value"));
    // An untouched track still writes an empty EventList and a KitReference with an empty
    // FilePath.
    const TiXmlElement* empty = tracks->FirstChildElement("Track")->NextSiblingElement();
    EXPECT_TRUE(ChildNames(empty->FirstChildElement("EventList")).empty());
    EXPECT_EQ("", Text(empty->FirstChildElement("KitReference"), "FilePath"));

    // The expected strings are the ones %g formatting gives: exponent form for very small and very
    // large values, no trailing zeros otherwise.
    EXPECT_EQ("1e-05", APatternFile::FloatText(0.00001f));
    EXPECT_EQ("1.23457e+06", APatternFile::FloatText(1234567.0f));
    EXPECT_EQ("97.5", APatternFile::FloatText(97.5f));
    EXPECT_EQ("120", APatternFile::FloatText(120.0f));
}

TEST_F(PatternFileTest, SavedAndLoadedAgainIsEqualInEveryValue)
{
    // Round trip through a real file in the user store.
    APattern pattern(UserPattern("Every.tnpt"));
    Fill(pattern);
    pattern.Track(3).SetKit(FactoryFile("drumkits/Lo-Fi Dust.tndk"));
    ASSERT_TRUE(pattern.Save(true));
    // A successful save clears the dirty flag.
    EXPECT_FALSE(pattern.IsDirty());

    APattern loaded(UserPattern("Every.tnpt"));
    ASSERT_TRUE(loaded.Load());
    EXPECT_TRUE(loaded.Loaded());
    EXPECT_FALSE(loaded.IsDirty());
    // Every value that Describe lists must come back equal.
    EXPECT_EQ(Describe(pattern), Describe(loaded));
    // The reloaded tempo is the six-digit value that was written, not the 133.3333 that was set.
    EXPECT_FLOAT_EQ(133.333f, loaded.Tempo());
    // A note with its own duration comes back as one note.
    EXPECT_EQ(2u, loaded.Track(5).NoteEventCount());
}

// Each case reads one "Pattern" element into a fresh pattern and checks the values that result.
TEST_F(PatternFileTest, DefaultsAndLimitsOnReading)
{
    struct Case
    {
        const char* what;
        const char* xml;
        std::function<void(const APattern&)> check;
    };
    // Builds a TrackList of count Track elements in which track i has bar length i + 1, so the bar
    // length shows which element reached which track.
    auto tracks = [](int count, const std::string& inner = "") {
        std::string xml = "<TrackList>";
        for (int i = 0; i < count; ++i)
            xml += "<Track><BarLength>" + std::to_string(i + 1) + "</BarLength>" + inner + "</Track>";
        return xml + "</TrackList>";
    };
    const std::vector<Case> cases = {
        {"empty", "<Pattern/>", [](const APattern& p) {
             // A pattern with no elements at all reads PPQ 48, although a fresh pattern writes 96.
             EXPECT_EQ(48, p.Ppq());
             EXPECT_FLOAT_EQ(120.0f, p.Tempo());
             EXPECT_TRUE(p.Writable());
             // With no TrackList, track 0 keeps bar length 4 and quantization 4.
             EXPECT_EQ(4, p.BarLength(0));
             EXPECT_EQ(4, p.Quantization(0));
         }},
        {"ppq too fine a grid", "<Pattern><PPQ>4</PPQ></Pattern>", [](const APattern& p) { EXPECT_EQ(48, p.Ppq()); }},
        {"ppq", "<Pattern><PPQ>240</PPQ></Pattern>", [](const APattern& p) { EXPECT_EQ(240, p.Ppq()); }},
        {"tempo capped", "<Pattern><Tempo>300</Tempo></Pattern>",
         [](const APattern& p) { EXPECT_FLOAT_EQ(240.0f, p.Tempo()); }},
        // Held to the editor's slowest tempo: near 0 a tick would last for ever.
        {"tempo slow", "<Pattern><Tempo>0.5</Tempo></Pattern>",
         [](const APattern& p) { EXPECT_FLOAT_EQ(APattern::MinTempo(), p.Tempo()); }},
        // A normal float: plug-ins run earlier on this thread may leave denormals read as zero.
        {"tempo near 0", "<Pattern><Tempo>1e-30</Tempo></Pattern>",
         [](const APattern& p) { EXPECT_FLOAT_EQ(APattern::MinTempo(), p.Tempo()); }},
        {"tempo zero", "<Pattern><Tempo>0</Tempo></Pattern>",
         [](const APattern& p) { EXPECT_FLOAT_EQ(120.0f, p.Tempo()); }},
        {"tempo not a number", "<Pattern><Tempo>-nan</Tempo></Pattern>",
         [](const APattern& p) { EXPECT_FLOAT_EQ(120.0f, p.Tempo()); }},
        {"limited properties", "<Pattern><Swing>150</Swing><Signature>-3</Signature><Click>7</Click></Pattern>",
         [](const APattern& p) {
             // Out-of-range values are held to their limits: swing 150 reads 100, signature -3
             // reads 0 and click 7 reads 2.
             EXPECT_EQ(100, p.Swing());
             EXPECT_EQ(0, p.TimeSignature());
             EXPECT_EQ(2, p.MetronomeMode(0));
         }},
        {"track properties at the top are ignored", "<Pattern><Bar_Length>9</Bar_Length><Quantize>1</Quantize></Pattern>",
         [](const APattern& p) {
             // Bar length and quantization elements at the pattern's top level are not read.
             EXPECT_EQ(4, p.BarLength(0));
             EXPECT_EQ(4, p.Quantization(0));
         }},
        {"versions", "<Pattern><Version>2</Version><Swing>7</Swing></Pattern>",
         [](const APattern& p) { EXPECT_EQ(7, p.Swing()); }},
        {"track defaults", "<Pattern><TrackList><Track/></TrackList></Pattern>",
         [](const APattern& p) {
             // An empty Track element gives quantization 2, while track 1, with no element at all,
             // keeps 4.
             EXPECT_EQ(2, p.Quantization(0));
             // Level and verb send default to 100 and the second filter parameter to 63.
             EXPECT_EQ(100, p.MixxLevel(0));
             EXPECT_EQ(0, p.MixxPan(0));
             EXPECT_EQ(100, p.MixxVerbSend(0));
             EXPECT_EQ(63, p.MixxFilterParamTwoValue(0));
             EXPECT_FALSE(p.TrackIsExternal(0));
             EXPECT_EQ(4, p.Quantization(1));
             // Track 9 is external without any element, while track 0 is not.
             EXPECT_TRUE(p.TrackIsExternal(9));
         }},
        {"track limits",
         "<Pattern><TrackList><Track><BarLength>0</BarLength><Quantization>20</Quantization>"
         "<Mixx><FilterMode>9</FilterMode><Q>5</Q></Mixx></Track><Track><BarLength>900</BarLength>"
         "<Quantization>-4</Quantization><Mixx><FilterMode>6</FilterMode><Gain>11</Gain></Mixx></Track>"
         "</TrackList></Pattern>",
         [](const APattern& p) {
             // Bar length is held to 1 to 200, quantization to 0 to 8 and filter mode to at most
             // 7.
             EXPECT_EQ(1, p.BarLength(0));
             EXPECT_EQ(8, p.Quantization(0));
             EXPECT_EQ(7, p.MixxFilterMode(0));
             // The second filter parameter is read from Q under the held mode 7 and from Gain
             // under mode 6.
             EXPECT_EQ(5, p.MixxFilterParamTwoValue(0));
             EXPECT_EQ(200, p.BarLength(1));
             EXPECT_EQ(0, p.Quantization(1));
             EXPECT_EQ(11, p.MixxFilterParamTwoValue(1));
         }},
        // A value that does not parse takes its default, as one out of range is held to its range.
        {"values that do not parse",
         "<Pattern><Tempo>fast</Tempo><PPQ>fine</PPQ><Click_Vol>loud</Click_Vol>"
         "<TrackList><Track><BarLength>long</BarLength><Quantization>fine</Quantization>"
         "<Mixx><Level>loud</Level><Pan>left</Pan><VerbSend>much</VerbSend></Mixx></Track></TrackList></Pattern>",
         [](const APattern& p) {
             // A value that does not parse reads as its default; quantization "fine" gives 2, as
             // an empty Track element does.
             EXPECT_FLOAT_EQ(120.0f, p.Tempo());
             EXPECT_EQ(48, p.Ppq());
             // The click volume is compared with a fresh pattern's value.
             EXPECT_EQ(APattern().ClickVolume(), p.ClickVolume());
             EXPECT_EQ(4, p.BarLength(0));
             EXPECT_EQ(2, p.Quantization(0));
             EXPECT_EQ(100, p.MixxLevel(0));
             EXPECT_EQ(0, p.MixxPan(0));
             EXPECT_EQ(100, p.MixxVerbSend(0));
         }},
        {"seventeen tracks", nullptr, [](const APattern& p) { EXPECT_EQ(16, p.BarLength(15)); }},
        {"ten tracks", nullptr, [](const APattern& p) {
             // With ten Track elements, tracks 10 to 15 keep the default bar length 4; with
             // seventeen, the last element is ignored and track 15 reads 16.
             EXPECT_EQ(10, p.BarLength(9));
             EXPECT_EQ(4, p.BarLength(10));
         }},
        {"any element counts as the next track", "<Pattern><TrackList><Track/><Other><BarLength>3</BarLength></Other>"
                                                 "<Track><BarLength>5</BarLength></Track></TrackList></Pattern>",
         [](const APattern& p) {
             // An element of another name inside the TrackList still takes the next track's place.
             EXPECT_EQ(3, p.BarLength(1));
             EXPECT_EQ(5, p.BarLength(2));
         }},
        {"an element of another name first takes track 0's place; no track moves up",
         "<Pattern><TrackList><Bogus><BarLength>3</BarLength></Bogus><Track><BarLength>5</BarLength></Track>"
         "<Track><BarLength>6</BarLength></Track></TrackList></Pattern>",
         [](const APattern& p) {
             EXPECT_EQ(3, p.BarLength(0));
             EXPECT_EQ(5, p.BarLength(1));
             EXPECT_EQ(6, p.BarLength(2));
             // Track 3 has no element left and keeps the default.
             EXPECT_EQ(4, p.BarLength(3));
         }},
        {"events", "<Pattern><TrackList><Track><Quantization>0</Quantization><EventList>"
                   "<NoteEvent><Note>36</Note><Volume>0.5</Volume><When>10</When></NoteEvent>"
                   "<Other><Note>36</Note><When>20</When></Other>"
                   "<NoteEvent><Note>200</Note><Volume>1</Volume><When>5</When><Duration>3</Duration></NoteEvent>"
                   "<NoteEvent><Note>-1</Note><Volume>1</Volume><When>5</When><Duration>3</Duration></NoteEvent>"
                   "<NoteEvent><Volume>1</Volume><Duration>4</Duration></NoteEvent>"
                   "</EventList><ControlEventList><ControlEvent><Controller>2</Controller><Value>0.5</Value>"
                   "<When>7</When></ControlEvent></ControlEventList></Track></TrackList></Pattern>",
         [](const APattern& p) {
             const ATrack& track = p.Track(0);
             // Of the five entries only two are kept; notes 200 and -1 do not appear.
             ASSERT_EQ(2u, track.NoteEventCount());
             // The entry with no Note and no When reads as note 0 at tick -1 and sorts first.
             EXPECT_EQ(-1, track.StartNoteEvent()->fOn.RawTick());
             EXPECT_EQ(0u, track.StartNoteEvent()->fOn.fNote);
             // The "Other" element at tick 20 ends the note struck at 10, since any element in the
             // EventList counts as an event.
             EXPECT_EQ(20, std::next(track.StartNoteEvent())->fQuantizedOffTick);
             EXPECT_EQ(1u, track.ControlEventCount());
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A null xml makes the case build its TrackList with the helper: 10 tracks for "ten
        // tracks", 17 for the other case.
        std::string xml = c.xml != nullptr ? c.xml : "";
        if (c.xml == nullptr)
            xml = "<Pattern>" + tracks(std::string(c.what) == "ten tracks" ? 10 : 17) + "</Pattern>";
        // A fresh pattern for each case, so no values carry over from one case to the next.
        APattern pattern;
        Read(pattern, xml);
        c.check(pattern);
    }

    // The factory template takes the settings' default PPQ of 240 in place of the 96 in its text.
    fSettings.SetDefaultPpq(240);
    // The trailing underscore is there only because template is a keyword.
    APattern template_(FactoryFile("patterns/NewPattern.tnpt"));
    Read(template_, "<Pattern><PPQ>96</PPQ></Pattern>");
    EXPECT_EQ(240, template_.Ppq());
}

// A factory groove whose every track level is a word instead of a number still plays: each
// level reads as the default, not as silence.
TEST_F(PatternFileTest, AGrooveWithLevelsThatDoNotParsePlaysAtTheDefaultLevel)
{
    // Reads a shipped groove as raw bytes.
    std::ifstream in(FactoryFile("patterns/Grooves/Studio Backbeat.tnpt").GetAbsolutePath(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int replaced = 0;
    // Finds each "<Level>" tag; searching again from at + 1 skips the tag just handled.
    for (std::string::size_type at = text.find("<Level>"); at != std::string::npos; at = text.find("<Level>", at + 1))
    {
        const std::string::size_type end = text.find("</Level>", at);
        ASSERT_NE(std::string::npos, end);
        // The 7 is the length of "<Level>"; e.g. "<Level>80</Level>" at 0 has end 9, so the two
        // characters from 7 become "loud".
        text.replace(at + 7, end - at - 7, "loud");
        ++replaced;
    }
    // The groove must have exactly one level per track, or the test is not checking what its name
    // says.
    ASSERT_EQ(APattern::kNumTracks, replaced);
    const AHardwareFile file = UserPattern("Loud Backbeat.tnpt");
    WriteText(file, text);

    APattern pattern(file);
    ASSERT_TRUE(pattern.Load(file));
    size_t notes = 0;
    for (int t = 0; t < APattern::kNumTracks; ++t)
    {
        EXPECT_EQ(100, pattern.MixxLevel(t)) << "track " << t;
        notes += pattern.Track(t).NoteEventCount();
    }
    // The notes survive the bad levels, so the groove still plays.
    EXPECT_GT(notes, 0u);
}

// Pattern files are parsed by TinyXML-2, embedded patterns by TinyXML: the same text reads the
// same either way, white space, entities, comments and CDATA included.
TEST_F(PatternFileTest, FilesAndEmbeddedPatternsReadAlike)
{
    // The first text has padded values, entities, a comment, CDATA and a plus sign; the second has
    // an XML declaration, CRLF line ends and an "Other" element before its Track.
    const std::string texts[] = {
        "<Pattern><Writable> false </Writable><Tempo>\n  97.5\n</Tempo><Swing> 12 </Swing><TrackList>"
        "<Track><KitReference><Filesystem><FilesystemName>User</FilesystemName></Filesystem>"
        "<FilePath>  drumkits/A  b &amp; &lt;c&gt; &#x41;.tndk </FilePath></KitReference>"
        "<External>\ttrue\n</External><Mixx><Level> 7</Level><FilterMode>6</FilterMode><Gain>9 </Gain></Mixx>"
        "<EventList><!-- a note --><NoteEvent><Note> 40 </Note><Volume>+0.5</Volume><When>12</When>"
        "<Duration><![CDATA[24]]></Duration></NoteEvent></EventList></Track></TrackList></Pattern>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Pattern>\r\n  <PPQ>240</PPQ>\r\n  <TrackList>\r\n"
        "    <Other/>\r\n    <Track><BarLength>9</BarLength></Track>\r\n  </TrackList>\r\n</Pattern>\r\n",
    };
    for (const std::string& text : texts)
    {
        SCOPED_TRACE(text.substr(0, 60));
        const AHardwareFile file = UserPattern("Alike.tnpt");
        WriteText(file, text);
        APattern fromFile(file);
        // Stderr is captured so warnings from either reader stay out of the test log; the captured
        // text is discarded.
        testing::internal::CaptureStderr();
        ASSERT_TRUE(fromFile.Load());
        APattern embedded(file);
        Read(embedded, text);
        testing::internal::GetCapturedStderr();
        // Both paths must yield the same values for the same text.
        EXPECT_EQ(Describe(embedded), Describe(fromFile));
    }
}

// Each bad file must fail to load and leave the filled pattern's values, loaded flag and dirty
// flag as they were.
TEST_F(PatternFileTest, FilesThatAreNoPatternLeaveThePatternAlone)
{
    struct Case
    {
        const char* what;
        const char* text;
    };
    const Case cases[] = {{"not XML", "this is not < xml"},
                          {"another root", "<drumkit_info><name>x</name></drumkit_info>"},
                          {"empty", ""},
                          {"cut inside a character", "<Pattern><Notes>\xC3"},
                          {"missing", nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case gets its own file name; the "missing" case writes no file at all.
        const AHardwareFile file = UserPattern(std::string("Bad ") + c.what + ".tnpt");
        if (c.text != nullptr)
            WriteText(file, c.text);
        APattern pattern(file);
        Fill(pattern);
        // The dirty flag is cleared so that the later check shows a failed load leaves it clear.
        pattern.Dirty(false);
        const std::string before = Describe(pattern);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(pattern.Load(file));
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(pattern.Loaded());
        EXPECT_FALSE(pattern.IsDirty());
        EXPECT_EQ(before, Describe(pattern));
        // A null pattern fails on the same file as well.
        EXPECT_FALSE(APatternFile::LoadFromFile(nullptr, file));
    }

    // Kit references that climb out of their store give the track no kit.
    APattern hostile;
    // Stderr is captured to check that the refusal message is given.
    testing::internal::CaptureStderr();
    Read(hostile, "<Pattern><TrackList><Track><KitReference><Filesystem><FilesystemName>User</FilesystemName>"
                  "</Filesystem><FilePath>../../../etc/passwd</FilePath></KitReference></Track></TrackList></Pattern>");
    const std::string note = testing::internal::GetCapturedStderr();
    // A path that climbs out of its store gives the track an empty kit path.
    EXPECT_EQ("", hostile.KitPathForTrack(0).GetRelativePath());
    EXPECT_NE(std::string::npos, note.find("outside its store"));
    // The pattern knows it, to say so; a tree read again without it forgets it.
    EXPECT_TRUE(hostile.KitReferenceRefused());
    // Reading a tree with no such reference clears the flag again.
    Read(hostile, "<Pattern><TrackList><Track/></TrackList></Pattern>");
    EXPECT_FALSE(hostile.KitReferenceRefused());
}

TEST_F(PatternFileTest, FailedSavesSaySoAndStayDirty)
{
    // A save into the factory store must fail, print on stderr, leave the pattern dirty and write
    // no file.
    APattern onFactory(FactoryFile("patterns/Mine.tnpt"));
    onFactory.SetSwing(3, false);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(onFactory.Save(true));
    EXPECT_NE("", testing::internal::GetCapturedStderr());
    EXPECT_TRUE(onFactory.IsDirty());
    EXPECT_FALSE(std::filesystem::exists(onFactory.Name().GetAbsolutePathWithoutCreating()));

    // A folder stands where the file goes.
    const AHardwareFile blocked = UserPattern("Groove.tnpt");
    // A folder at the file's own path makes the save fail.
    std::filesystem::create_directories(blocked.GetAbsolutePathWithoutCreating());
    APattern unwritable(blocked);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(unwritable.Save(true));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(unwritable.IsDirty());
    // A null pattern cannot be saved either.
    EXPECT_FALSE(APatternFile::SaveToFile(nullptr, blocked));
}

// The state holds one KitList, its only child, with one drumkit_info entry per track that has a
// kit; one kit on two tracks gives two entries.
TEST_F(PatternFileTest, TheEmbeddedStateCarriesFullKitCopies)
{
    APattern pattern;
    ADrumkit* first = NewKit(FactoryFile("drumkits/Acoustic Studio.tndk"));
    pattern.AssignKitToTrack(first, 0);
    pattern.AssignKitToTrack(first, 5);
    first->ReleaseRef();
    TiXmlElement state("PatternMode");
    APatternFile::WriteState(&pattern, state);
    const TiXmlElement* kits = state.FirstChildElement("KitList");
    ASSERT_NE(nullptr, kits);
    EXPECT_EQ(nullptr, kits->NextSiblingElement());
    std::vector<std::string> entries;
    for (const TiXmlElement* kit = kits->FirstChildElement("drumkit_info"); kit != nullptr;
         kit = kit->NextSiblingElement())
        entries.push_back(std::string(kit->Attribute("track")) + " " + kit->Attribute("path") + " " +
                          kit->Attribute("filesystem"));
    EXPECT_EQ((std::vector<std::string>{"0 drumkits/Acoustic Studio.tndk Factory",
                                        "5 drumkits/Acoustic Studio.tndk Factory"}),
              entries);

    // Read back: two separate kits, not writable; other tracks lose theirs.
    APattern restored(state, false);
    // Track 9 gets a kit before the list is read; reading the list takes it away, since the list
    // names no kit for track 9.
    restored.AssignKitToTrack(FactoryFile("drumkits/Lo-Fi Dust.tndk"), 9);
    ASSERT_TRUE(APatternFile::LoadKitList(&restored, state));
    ADrumkit* zero = restored.KitForTrack(0);
    ADrumkit* five = restored.KitForTrack(5);
    ASSERT_NE(nullptr, zero);
    ASSERT_NE(nullptr, five);
    // Each entry gives its own kit copy, so the two tracks hold different objects.
    EXPECT_NE(zero, five);
    EXPECT_FALSE(zero->getWritable());
    EXPECT_EQ("drumkits/Acoustic Studio.tndk", zero->GetFile().GetRelativePath());
    // The test releases the two kit references it took through KitForTrack.
    zero->ReleaseRef();
    five->ReleaseRef();
    EXPECT_EQ("", restored.KitPathForTrack(9).GetRelativePath());

    // Entries without a track, with a track out of range, or with a hostile path.
    TiXmlElement hostile("SongMode");
    TiXmlElement list("KitList");
    // Five entries: track "99", "-1", "x", no track attribute, and track "2" whose path climbs out
    // of its store.
    for (const char* track : std::initializer_list<const char*>{"99", "-1", "x", nullptr, "2"})
    {
        TiXmlElement kit("drumkit_info");
        kit.InsertEndChild(TiXmlElement("name"));
        if (track != nullptr)
            kit.SetAttribute("track", track);
        kit.SetAttribute("path", std::string(track != nullptr && std::string(track) == "2" ? "../../x.tndk" : "a.tndk"));
        kit.SetAttribute("filesystem", "User");
        list.InsertEndChild(kit);
    }
    hostile.InsertEndChild(list);
    APattern target;
    // Track 2 holds a kit before the list is read; the hostile entry for track 2 removes it and
    // loads nothing in its place.
    target.AssignKitToTrack(FactoryFile("drumkits/Lo-Fi Dust.tndk"), 2);
    testing::internal::CaptureStderr();
    // A list in which no entry loads still returns true.
    EXPECT_TRUE(APatternFile::LoadKitList(&target, hostile));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(target.Track(2).IsKitLoaded());
    EXPECT_EQ("", target.KitPathForTrack(2).GetRelativePath());

    TiXmlElement none("Nothing");
    APattern untouched;
    untouched.AssignKitToTrack(FactoryFile("drumkits/Lo-Fi Dust.tndk"), 1);
    // An element with no KitList returns false and leaves the track's kit as it was.
    EXPECT_FALSE(APatternFile::LoadKitList(&untouched, none));
    EXPECT_EQ("drumkits/Lo-Fi Dust.tndk", untouched.KitPathForTrack(1).GetRelativePath());
}

TEST_F(PatternFileTest, TheTemplateIsWhatTheWriterWrites)
{
    // A read-only pattern without notes; every track plays a factory kit, the first
    // "Acoustic Studio".
    const char* const kits[] = {"Acoustic Studio", "Electro Circuit", "Lo-Fi Dust", "World Percussion"};
    APattern made;
    made.SetWritable(false);
    // Tracks cycle through the four factory kits, so track 0 gets "Acoustic Studio".
    for (int track = 0; track < APattern::kNumTracks; ++track)
        made.AssignKitToTrack(FactoryFile(std::string("drumkits/") + kits[track % 4] + ".tndk"), track);
    const std::string shippedText =
        ReadText(std::string(TANDOR_SOURCE_FACTORY_FOLDER) + "/patterns/NewPattern.tnpt");
    // Writes the pattern's tree into a document, saves it under fRoot and returns the saved bytes,
    // so output can be compared with the shipped file byte for byte.
    auto written = [this](APattern& pattern, const std::string& name) {
        TiXmlDocument document;
        TiXmlElement root(APatternFile::RootNodeName());
        APatternFile::WriteTree(pattern, root);
        document.InsertEndChild(root);
        const std::string path = fRoot / name;
        std::string error;
        EXPECT_TRUE(XmlFile::Save(path, document, error)) << error;
        return ReadText(path);
    };
    // The shipped template must be exactly what the writer produces for this pattern.
    EXPECT_EQ(shippedText, written(made, "made.tnpt"));

    const AHardwareFile shipped = FactoryFile("patterns/NewPattern.tnpt");
    ASSERT_TRUE(shipped.Exists());
    APattern pattern(shipped);
    ASSERT_TRUE(pattern.Load());
    EXPECT_FALSE(pattern.Writable());
    EXPECT_FALSE(pattern.PatternHasEvents());
    EXPECT_EQ("drumkits/Acoustic Studio.tndk", pattern.KitPathForTrack(0).GetRelativePath());
    // Every kit that the template names must exist in the factory store.
    for (int track = 0; track < APattern::kNumTracks; ++track)
        EXPECT_TRUE(pattern.KitPathForTrack(track).Exists()) << track;
    // Nothing writes into the factory store.
    EXPECT_FALSE(pattern.Save(true));
    // Loading the template and writing it again gives the shipped bytes back.
    EXPECT_EQ(shippedText, written(pattern, "loaded.tnpt"));
}

TEST_F(PatternFileTest, RemovingAFileDeletesExactlyThatFile)
{
    // The quoted name and a neighbour whose name is its first word check that only the exact file
    // is removed.
    const AHardwareFile odd = UserPattern("My \"best\" groove.tnpt");
    const AHardwareFile neighbour = UserPattern("My.tnpt");
    WriteText(odd, "<Pattern/>");
    WriteText(neighbour, "<Pattern/>");
    APattern pattern(odd);
    APatternFile::RemovePatternFile(&pattern);
    EXPECT_FALSE(std::filesystem::exists(odd.GetAbsolutePathWithoutCreating()));
    EXPECT_TRUE(std::filesystem::exists(neighbour.GetAbsolutePathWithoutCreating()));
    // Removing the file a second time, and removing with a null pattern, are only called; the test
    // needs both calls to return.
    APatternFile::RemovePatternFile(&pattern);
    APatternFile::RemovePatternFile(nullptr);
}
