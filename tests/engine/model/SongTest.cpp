/*
 * Tests for the song model and its pattern containers. They cover a new Song's defaults and swing
 * clamping, and they check that destroying a song deletes each pattern once even when it is listed
 * several times. They also contrast an owning PatternList with a non-owning PatternListView, probe
 * list operations at out-of-range indexes, and check Pattern's empty instance and shallow copy.
 * Deletions are counted through a Pattern subclass that moves a shared counter, so a leak or a
 * second delete leaves that counter off zero.
 */
#include "engine/sampler/ADSR.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/model/InstrumentList.h"
#include "engine/model/Note.h"
#include "engine/model/Pattern.h"
#include "engine/model/PatternList.h"
#include "engine/model/PatternListView.h"
#include "engine/model/Song.h"

#include <gtest/gtest.h>

#include <memory>

using namespace D2Urod;

namespace
{
    // A pattern whose destruction is counted.
    int sPatternsAlive = 0;

    // Each instance has length 192 and adds one to sPatternsAlive until destroyed. The counter is
    // a namespace-scope global, so a test that reads it must reset it first.
    struct CountedPattern : Pattern
    {
        explicit CountedPattern(const std::string& name) : Pattern(name, 192) { ++sPatternsAlive; }
        ~CountedPattern() override { --sPatternsAlive; }
    };
}

// The song starts with null pattern list, group vector and instrument list, and the caller takes
// no ownership here. The fourth argument (0.4) does not set the metronome volume, which the test
// expects at 0.5.
TEST(SongTest, NewSongDefaults)
{
    Song song("name", "author", 133.0f, 0.4f);
    EXPECT_EQ(song.get_pattern_list(), nullptr);
    EXPECT_EQ(song.get_pattern_group_vector(), nullptr);
    EXPECT_EQ(song.get_instrument_list(), nullptr);
    EXPECT_EQ(song.m_nResolution, 7);
    EXPECT_FLOAT_EQ(song.m_fBPM, 133.0f);
    EXPECT_FLOAT_EQ(song.get_metronome_volume(), 0.5f);
    EXPECT_EQ(song.get_notes(), "Song info");
    EXPECT_EQ(song.get_filename(), "");
    EXPECT_FALSE(song.is_loop_enabled());
    EXPECT_FLOAT_EQ(song.get_humanize_time_value(), 0.0f);
    EXPECT_FLOAT_EQ(song.get_humanize_velocity_value(), 0.0f);
    EXPECT_FLOAT_EQ(song.get_swing_factor(), 0.0f);
    EXPECT_EQ(song.get_mode(), Song::PATTERN_MODE);
    EXPECT_FALSE(song.m_bIsMuted);
    EXPECT_FALSE(song.m_bIsModified);
}

TEST(SongTest, SwingFactorIsClamped)
{
    Song song("", "", 120, 0);
    // Each pair is input and expected result: below 0 gives 0, above 1 gives 1, and values in
    // between are kept as given.
    const std::pair<float, float> cases[] = {{-0.2f, 0.0f}, {1.5f, 1.0f}, {0.3f, 0.3f}};
    for (const auto& c : cases)
    {
        song.set_swing_factor(c.first);
        EXPECT_FLOAT_EQ(song.get_swing_factor(), c.second) << c.first;
    }
}

TEST(SongTest, DestroyingASongDeletesEachPatternOnce)
{
    // Reset because other tests in the same process may have left the global counter elsewhere.
    sPatternsAlive = 0;
    {
        Song song("", "", 120, 0);
        auto* a = new CountedPattern("A");
        auto* b = new CountedPattern("B");
        auto* patterns = new PatternList();
        patterns->add(a);
        patterns->add(b);
        // Pattern a now appears twice in the song's own list and once more in the sequence below.
        // The song must still delete it only once, or the count would go negative.
        patterns->add(a);   // twice in the owning list
        song.set_pattern_list(patterns);
        auto* sequence = new std::vector<PatternList*>();
        auto* first = new PatternList();
        first->add(a);
        first->add(b);
        sequence->push_back(first);
        // A null group in the sequence must be skipped when the song is destroyed.
        sequence->push_back(nullptr);
        song.set_pattern_group_vector(sequence);
        song.set_instrument_list(new InstrumentList());
        // Two patterns are alive, so adding a pattern to a list does not make a copy.
        EXPECT_EQ(sPatternsAlive, 2);
    }
    // Zero after the song's scope means both patterns were deleted exactly once through the song's
    // lists.
    EXPECT_EQ(sPatternsAlive, 0);
}

TEST(PatternListTest, AViewNamesPatternsWithoutOwningThem)
{
    // The patterns live on the stack: destroying the view (also through its base) must not
    // delete them (the address sanitizer would see it).
    Pattern a("A", 192);
    Pattern b("B", 96);
    // The view is deleted through a PatternList pointer, so the non-owning behaviour must hold
    // even when the static type is the base.
    PatternList* view = new PatternListView();
    view->add(&a);
    view->add(&b);
    view->add(&a);
    delete view;

    PatternList owner;
    owner.add(new Pattern("C", 48));
    PatternListView copy;
    copy.add(&a);
    // assign drops the view's earlier entry and takes the owner's pointers as they are. The view
    // then holds the same Pattern object, not a copy, and only the owner deletes C when it goes
    // out of scope.
    copy.assign(owner);
    ASSERT_EQ(copy.get_size(), 1u);
    EXPECT_EQ(copy.get(0), owner.get(0));
}

TEST(PatternListTest, Operations)
{
    PatternList list;
    Pattern a("A", 192);
    Pattern b("B", 192);
    // A missing pattern gives index -1, and any index outside the list, negative or past the end,
    // returns nullptr.
    EXPECT_EQ(list.index_of(&a), -1);
    EXPECT_EQ(list.get(-1), nullptr);
    list.add(&a);
    list.add(&b);
    list.add(&a);
    EXPECT_EQ(list.get_size(), 3u);
    EXPECT_EQ(list.get(3), nullptr);
    EXPECT_EQ(list.index_of(&b), 1);

    // Deleting by pointer removes only the first matching slot and returns the pointer: [a, b, a]
    // becomes [b, a].
    EXPECT_EQ(list.del(&a), &a);   // the first slot only
    EXPECT_EQ(list.get_size(), 2u);
    EXPECT_EQ(list.get(1), &a);
    Pattern c("C", 192);
    // Deleting a pattern that is not in the list returns nullptr and leaves the size at 2.
    EXPECT_EQ(list.del(&c), nullptr);

    // replace overwrites slot 0 in place: [b, a] becomes [c, a].
    list.replace(&c, 0);
    EXPECT_EQ(list.get(0), &c);
    list.replace(&b, 9);   // beyond the size: nothing
    list.del(9u);
    EXPECT_EQ(list.get_size(), 2u);
    // The index form of del removes c, which leaves [a].
    list.del(0u);
    EXPECT_EQ(list.get(0), &a);
    list.clear();   // the patterns live on the stack: the list must not own them
    EXPECT_EQ(list.get_size(), 0u);
}

TEST(PatternTest, EmptyPatternAndShallowCopy)
{
    // get_empty_pattern returns a new heap object owned by the caller, hence the unique_ptr. It is
    // named "Pattern", has length 192 and holds no notes.
    std::unique_ptr<Pattern> empty(Pattern::get_empty_pattern());
    EXPECT_EQ(empty->get_name(), "Pattern");
    EXPECT_EQ(empty->get_lenght(), 192u);
    EXPECT_TRUE(empty->note_map.empty());

    Pattern source("Groove", 384);
    boost::shared_ptr<Instrument> instrument(new Instrument("0", "kick", new ADSR(0, 0, 1, 1000)));
    boost::shared_ptr<Note> note(new Note(instrument, boost::shared_ptr<InstrumentLayer>(), 24, 0.9f, 0.5f, 0.5f, -1, 0));
    // note_map is keyed by tick. The same Note is stored at 24 and at 0, so the copy below must
    // keep both keys.
    source.note_map.insert(std::make_pair(24, note));
    source.note_map.insert(std::make_pair(0, note));

    // The copy keeps name and length. Its first key is 0, so iteration is in ascending key order,
    // and the pointer check shows it shares the source's Note objects rather than duplicating
    // them.
    std::unique_ptr<Pattern> copy(source.copy());
    EXPECT_EQ(copy->get_name(), "Groove");
    EXPECT_EQ(copy->get_lenght(), 384u);
    ASSERT_EQ(copy->note_map.size(), 2u);
    EXPECT_EQ(copy->note_map.begin()->first, 0);
    EXPECT_EQ(copy->note_map.find(24)->second.get(), note.get());
}
