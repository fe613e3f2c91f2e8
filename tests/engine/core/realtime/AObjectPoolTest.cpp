/*
 * Exercises AObjectPool, which hands out objects from one block made by Init and takes them back
 * when they are deleted, along with the messages kept in such pools. An envelope wrapping a pooled
 * message gives it back when its last copy goes, even after the pool itself is gone. The remaining
 * cases pin down AControlEvent's defaults and ordering, and ANoteMessage's accessors, its
 * instrument-id parsing, its exceptions when empty and its copies, which never live in a pool.
 */
#include "engine/core/engine/AControlEvent.h"
#include "engine/core/engine/ANoteMessage.h"
#include "engine/core/realtime/AObjectPool.h"
#include "engine/core/realtime/ARtIntMessage.h"
#include "engine/sampler/ADSR.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/model/Note.h"
#include "base/messages/AEnvelope.h"
#include "base/errors/AImplementationException.h"

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using namespace D2Urod;

namespace
{
    // The note's length argument becomes its duration, as NoteDuration shows below, and it carries
    // no layer.
    boost::shared_ptr<Note> MakeNote(const std::string& instrumentId, int track, int length)
    {
        boost::shared_ptr<Instrument> instrument(new Instrument(instrumentId, "i", new ADSR(0, 0, 1, 1000)));
        boost::shared_ptr<Note> note(new Note(instrument, boost::shared_ptr<InstrumentLayer>(), 0, 1, 0.5f, 0.5f, length, 0));
        note->SetTrackNumber(track);
        return note;
    }
}

TEST(AObjectPoolTest, FixedCapacityLastInFirstOut)
{
    AObjectPool<AControlEvent> pool(3);
    // Create before Init returns null instead of throwing; this refusal is counted too.
    EXPECT_EQ(pool.Create(), nullptr);   // before Init: nothing, no throw
    pool.Init();
    AControlEvent* store = pool.Store();
    // Init is idempotent: a second call keeps the block already made, so pointers handed out
    // earlier stay valid.
    pool.Init();                          // a second Init keeps the block
    EXPECT_EQ(pool.Store(), store);

    AControlEvent* a = pool.Create();
    AControlEvent* b = pool.Create();
    AControlEvent* c = pool.Create();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    // A fresh pool hands out slots from the front of its block first.
    EXPECT_EQ(a, store);
    EXPECT_TRUE(pool.Has(c));
    EXPECT_EQ(pool.Create(), nullptr);   // dry: nothing, counted
    EXPECT_EQ(pool.InUse(), 3);
    // The refusal before Init and this one make at least two.
    EXPECT_GE(pool.Refused(), 2);

    // Deleting a pooled object returns its slot to the pool; the next Create proves it, because it
    // hands back the same address.
    delete b;
    EXPECT_EQ(pool.Create(), b);          // the slot freed last comes back first
    delete a;
    // This b is the object re-created in the freed slot, so this is its first delete.
    delete b;
    delete c;
    EXPECT_EQ(pool.InUse(), 0);
}

TEST(AObjectPoolTest, ObjectsMadeWithNewStayOnTheHeap)
{
    AObjectPool<ARtIntMessage> pool(2);
    pool.Init();
    auto* heap = new ARtIntMessage(4);
    EXPECT_FALSE(pool.Has(heap));
    // Destroy ignores pointers outside the block, so a heap object must still be freed with plain
    // delete.
    pool.Destroy(heap);   // not ours: ignored
    EXPECT_EQ(pool.InUse(), 0);
    delete heap;

    ARtIntMessage* pooled = pool.Create();
    // SetPool returns the message, so the calls chain; the message is told its pool before it is
    // wrapped.
    pooled->SetPool(&pool)->SetIntValue(-1);
    EXPECT_EQ(pooled->IntValue(), -1);
    EXPECT_EQ(pool.InUse(), 1);
    {
        // Both envelopes share the message, so InUse drops only when the second one goes at the
        // end of the scope.
        AEnvelope envelope(pooled);
        AEnvelope copy = envelope;
    }   // the last envelope returns it
    EXPECT_EQ(pool.InUse(), 0);
}

TEST(AObjectPoolTest, ObjectsOutlivingTheirPoolReturnSafely)
{
    // Declared outside the scope so that it outlives the pool; after the scope it is the message's
    // only holder.
    AEnvelope held;
    {
        AObjectPool<ANoteMessage> pool(2);
        pool.Init();
        ANoteMessage* message = pool.Create();
        message->SetPool(&pool);
        message->SetNote(MakeNote("5", 1, 10));
        held = AEnvelope(message);
    }
    ANoteMessage copy;
    // GetMessage copies the message out, which shows its contents are still readable after the
    // pool's destructor ran.
    ASSERT_TRUE(held.GetMessage(copy));
    EXPECT_EQ(copy.NoteTrackNumber(), 1);
    held = AEnvelope();   // frees the abandoned storage
}

TEST(AObjectPoolTest, ConcurrentUseKeepsTheFreeList)
{
    // Sixteen slots shared by four threads: Create can return null while every slot is out, hence
    // the check before Init.
    AObjectPool<AControlEvent> pool(16);
    pool.Init();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&pool, t] {
            for (int i = 0; i < 5000; ++i)
            {
                // The default deleter of boost::shared_ptr calls delete, which gives the slot back
                // when the pointer leaves the loop body.
                boost::shared_ptr<AControlEvent> event(pool.Create());
                if (event)
                    event->Init(t, 1, 0.5f, static_cast<unsigned>(i));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(pool.InUse(), 0);
    std::vector<AControlEvent*> all;
    // Taking all sixteen slots again checks that the concurrent frees left a complete free list,
    // with no slot listed twice and none lost.
    for (int i = 0; i < 16; ++i)
        all.push_back(pool.Create());
    std::sort(all.begin(), all.end());
    // After sorting, std::unique returns end only if no two pointers are equal.
    EXPECT_EQ(std::unique(all.begin(), all.end()), all.end());
    EXPECT_EQ(std::count(all.begin(), all.end(), nullptr), 0);
    for (auto* event : all)
        delete event;
}

TEST(AControlEventTest, DefaultsInitAndOrder)
{
    AControlEvent blank;
    EXPECT_EQ(blank.TrackNumber(), -1);
    EXPECT_EQ(blank.Position(), 65535u);
    EXPECT_EQ(blank.ControllerID(), 255u);
    EXPECT_FLOAT_EQ(blank.Value(), 0.0f);

    // Init returns the event itself, so the call can be chained.
    AControlEvent& same = blank.Init(3, 7, 0.25f, 96);
    EXPECT_EQ(&same, &blank);
    EXPECT_EQ(blank.TrackNumber(), 3);
    EXPECT_EQ(blank.ControllerID(), 7u);
    EXPECT_EQ(blank.Position(), 96u);

    AControlEvent early(0, 1, 0, 10);
    AControlEvent alsoEarly(5, 2, 1, 10);
    // Ordering follows position: early at 10 sorts before blank at 96. early and alsoEarly share
    // position 10 but differ in track and controller, yet neither sorts before the other.
    EXPECT_TRUE(early < blank);
    EXPECT_FALSE(blank < early);
    EXPECT_FALSE(early < alsoEarly);
    EXPECT_FALSE(alsoEarly < early);
}

TEST(ANoteMessageTest, AccessorsAndText)
{
    ANoteMessage message(MakeNote("12", 3, -1));
    EXPECT_EQ(message.MessageId(), 10);
    EXPECT_EQ(message.NoteTrackNumber(), 3);
    EXPECT_EQ(message.NoteDuration(), -1);
    // The id string "12" yields the integer 12; an id with no leading digits, such as "kick",
    // yields 0.
    EXPECT_EQ(message.NoteInstrumentId(), 12);
    EXPECT_EQ(message.MessageString(), "Note message = (track)3, (inst)12, (duration)-1");

    ANoteMessage letters(MakeNote("kick", 0, 5));
    EXPECT_EQ(letters.NoteInstrumentId(), 0);
}

TEST(ANoteMessageTest, InstrumentIdIsTheLeadingDigits)
{
    // Only leading decimal digits count, and trailing text is ignored. A sign or a leading space
    // gives 0, and values past the int range clamp to its maximum, so "99999999999" yields
    // 2147483647.
    const std::pair<const char*, int> cases[] = {
        {"12", 12},
        {"007", 7},
        {"12 kick", 12},
        {"kick 12", 0},
        {"", 0},
        {"-5", 0},
        {"+5", 0},
        {" 5", 0},
        {"/store/Kits/metronome.wav", 0},
        {"2147483647", std::numeric_limits<int>::max()},
        {"99999999999", std::numeric_limits<int>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ANoteMessage(MakeNote(c.first, 0, -1)).NoteInstrumentId(), c.second) << '"' << c.first << '"';
}

TEST(ANoteMessageTest, EmptyMessageThrowsWithItsText)
{
    ANoteMessage empty;
    // Each accessor is paired with a substring of the exception text it must throw on a message
    // without a note.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { empty.Note(); }, "ANoteMessage: trying to get note when fNote is NULL."},
        {[&] { empty.NoteTrackNumber(); }, "ANoteMessage: trying to get note track number when fNote is NULL."},
        {[&] { empty.NoteDuration(); }, "ANoteMessage: trying to get note duration when fNote is NULL."},
        {[&] { empty.NoteInstrumentId(); }, "ANoteMessage: trying to get note instrument id when fNote is NULL."},
    };
    for (const auto& c : cases)
    {
        try
        {
            c.first();
            // Reached only if the accessor returned normally.
            ADD_FAILURE() << "no exception for " << c.second;
        }
        catch (const AImplementationException& error)
        {
            // A substring search, so what() may carry text around the expected message.
            EXPECT_NE(std::string(error.what()).find(c.second), std::string::npos) << error.what();
        }
    }
    EXPECT_THROW(empty.MessageString(), AImplementationException);
}

TEST(ANoteMessageTest, CopiesAreNeverPooled)
{
    AObjectPool<ANoteMessage> pool(1);
    pool.Init();
    ANoteMessage* pooled = pool.Create();
    pooled->SetPool(&pool)->SetNote(MakeNote("1", 2, 3));
    // The copy is made with plain new, so it lives on the heap even though its source is pooled.
    std::unique_ptr<ANoteMessage> copy(new ANoteMessage(*pooled));
    EXPECT_FALSE(pool.Has(copy.get()));
    EXPECT_EQ(copy->NoteTrackNumber(), 2);
    // Copying shares the same Note rather than duplicating it.
    EXPECT_EQ(copy->Note(), pooled->Note());
    copy.reset();
    // Freeing the heap copy leaves the pool's count untouched; only deleting the pooled original
    // lowers it.
    EXPECT_EQ(pool.InUse(), 1);
    delete pooled;
    EXPECT_EQ(pool.InUse(), 0);
}
