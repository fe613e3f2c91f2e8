/*
 * Checks the message classes and AEnvelope, the holder that carries one heap-allocated message and
 * shares it among its copies. The first test tables each message type's factory against its
 * MessageId kind and MessageString text. Later tests use the typed accessors and GetMessage, which
 * fills a caller's message only when the stored object's dynamic type is the target's class or
 * derives from it. The last two tests count destructions through ACountedMessage. They show that
 * copies share one message, that it is destroyed once after the last copy goes, and that dropping
 * shares on several threads still destroys it exactly once per round.
 */
#include "base/messages/ABlankMessage.h"
#include "base/messages/AEnvelope.h"
#include "base/messages/AErrorMessage.h"
#include "base/files/AFileMessage.h"
#include "base/files/AFilesystemMessage.h"
#include "base/messages/AFloatMessage.h"
#include "base/messages/AIntMessage.h"
#include "base/messages/APlazmModeMessage.h"
#include "firmware/lcd/display/ARectMessage.h"
#include "base/messages/AStringMessage.h"
#include "base/messages/ATaskMessage.h"
#include "base/messages/ATrackParamMessage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

namespace
{
    // Builds a mounted filesystem named User. File message text begins with its mount path, and
    // separate calls give equal results, so the file checks can compare against a fresh one.
    AFilesystem UserStore()
    {
        AFilesystem::MountInfo mount;
        mount.fMountPath = "/home/someone/Documents/Tandor";
        mount.fMounted = true;
        return AFilesystem("0b0e7c9e-5f55-4a8e-9d6e-2f1f4cde2a11", "User", mount, "");
    }

    // Counts its own destruction.
    class ACountedMessage : public ABlankMessage
    {
    public:
        // Keeps a reference to a counter owned by the test, which must outlive every envelope
        // sharing this message.
        explicit ACountedMessage(std::atomic<int>& destroyed) : fDestroyed(destroyed) {}
        ~ACountedMessage() override { ++fDestroyed; }

    private:
        std::atomic<int>& fDestroyed;
    };
}

TEST(AMessage, KindsTextsAndDefaults)
{
    struct Case
    {
        const char* what;
        std::function<AMessage*()> make;
        int kind;
        std::string text;
    };
    // Float text drops trailing zeros (120.0 gives 120) and keeps six significant digits (1/3
    // gives 0.333333). The default Plazm message joins two empty names around its words.
    // ATrackParamMessage shares kind 6 with AFloatMessage and prints its value and track index but
    // not its base parameter id.
    const std::vector<Case> cases = {
        {"blank", [] { return new ABlankMessage; }, 1, "Blank message"},
        {"int default", [] { return new AIntMessage; }, 5, "Int message = 0"},
        {"int negative", [] { return new AIntMessage(-3); }, 5, "Int message = -3"},
        {"int extremes", [] { return new AIntMessage(INT32_MIN); }, 5, "Int message = -2147483648"},
        {"float default", [] { return new AFloatMessage; }, 6, "Float message = 0"},
        {"float half", [] { return new AFloatMessage(0.5f); }, 6, "Float message = 0.5"},
        {"float whole", [] { return new AFloatMessage(120.0f); }, 6, "Float message = 120"},
        {"float six digits", [] { return new AFloatMessage(1.0f / 3.0f); }, 6, "Float message = 0.333333"},
        {"string default", [] { return new AStringMessage; }, 3, "No message."},
        {"string", [] { return new AStringMessage("/a/b.wav"); }, 3, "/a/b.wav"},
        {"error default", [] { return new AErrorMessage; }, 4, "Error: Unknown error."},
        {"error", [] { return new AErrorMessage("Disk full."); }, 4, "Error: Disk full."},
        {"rect default", [] { return new ARectMessage; }, 10, "[0,0,0,0]"},
        {"rect", [] { return new ARectMessage(ARect(10, 20, 100, 12)); }, 10, "[10,20,100,12]"},
        {"rect negative", [] { return new ARectMessage(ARect(-5, 3, 0, 240)); }, 10, "[-5,3,0,240]"},
        {"task", [] { return new ATaskMessage; }, 11, ""},
        {"track param default", [] { return new ATrackParamMessage; }, 6, "TrackParamMessage message, value = 0 track index = 0"},
        {"track param", [] { return new ATrackParamMessage(9, 15, 0.25f); }, 6, "TrackParamMessage message, value = 0.25 track index = 15"},
        {"plazm default", [] { return new APlazmModeMessage; }, 2, "Plazm mode changed to  of "},
        {"plazm", [] { return new APlazmModeMessage("Factory", "Night"); }, 2, "Plazm mode changed to Night of Factory"},
        {"file", [] { return new AFileMessage(AHardwareFile("samples/kick.wav", UserStore())); }, 7,
         "File message = /home/someone/Documents/Tandor/samples/kick.wav"},
        {"filesystem default", [] { return new AFilesystemMessage; }, 8, "Filesystem message = "},
        {"filesystem", [] { return new AFilesystemMessage(UserStore(), true); }, 8, "Filesystem message = User"},
    };
    for (const Case& c : cases)
    {
        // The factory returns a raw pointer, which unique_ptr takes so every message is freed.
        std::unique_ptr<AMessage> message(c.make());
        EXPECT_EQ(message->MessageId(), c.kind) << c.what;
        EXPECT_EQ(message->MessageString(), c.text) << c.what;
    }
}

TEST(AMessage, Accessors)
{
    AIntMessage integer(41);
    integer.SetIntValue(INT32_MAX);
    EXPECT_EQ(integer.IntValue(), INT32_MAX);

    ATrackParamMessage param(17, 3, 0.75f);
    EXPECT_EQ(param.BaseParamId(), 17);
    EXPECT_EQ(param.TrackIndex(), 3);
    EXPECT_FLOAT_EQ(param.Value(), 0.75f);

    std::string pack, mode;
    APlazmModeMessage("Pack", "Mode").PlazmMode(pack, mode);
    EXPECT_EQ(pack, "Pack");
    EXPECT_EQ(mode, "Mode");

    // Both accessors return the bare text; only MessageString adds the Error: prefix.
    AErrorMessage error("Bad file.");
    EXPECT_EQ(error.ErrorMessage(), "Bad file.");
    EXPECT_EQ(error.StringMessage(), "Bad file.");

    AFilesystemMessage empty;
    EXPECT_EQ(empty.Filesystem(), AFilesystem::kInvalidFilesystem);
    EXPECT_FALSE(empty.Mounted());
    AFilesystemMessage store(UserStore(), true);
    EXPECT_EQ(store.Filesystem().GetName(), "User");
    EXPECT_TRUE(store.Mounted());

    // The stored path loses its leading and doubled slashes but keeps its letter case; equality
    // with a differently cased path shows that comparison ignores case.
    AFileMessage file(AHardwareFile("/patterns//Beat.tnpt", UserStore()));
    EXPECT_EQ(file.File().GetRelativePath(), "patterns/Beat.tnpt");
    EXPECT_EQ(file.File(), AHardwareFile("Patterns/beat.TNPT", UserStore()));

    EXPECT_EQ(ATaskMessage().Task(), nullptr);

    AIntMessage target;
    target = AIntMessage(9);
    EXPECT_EQ(target.IntValue(), 9);
}

TEST(AEnvelope, EmptyEnvelopes)
{
    // An empty envelope and one built from nullptr must act alike: kind 1, empty text and nothing
    // streamed. GetMessage fails without touching the target, even a blank one.
    for (const AEnvelope& envelope : {AEnvelope(), AEnvelope(nullptr)})
    {
        EXPECT_EQ(envelope.MessageId(), 1);
        EXPECT_EQ(envelope.MessageString(), "");
        AIntMessage integer(12);
        EXPECT_FALSE(envelope.GetMessage(integer));
        EXPECT_EQ(integer.IntValue(), 12);
        ABlankMessage blank;
        EXPECT_FALSE(envelope.GetMessage(blank));
        std::ostringstream out;
        out << envelope;
        EXPECT_EQ(out.str(), "");
    }
}

TEST(AEnvelope, GetMessageTestsTheDynamicType)
{
    const AEnvelope floatEnvelope(new AFloatMessage(2.5f));
    AIntMessage integer(7);
    EXPECT_FALSE(floatEnvelope.GetMessage(integer));
    EXPECT_EQ(integer.IntValue(), 7);
    AFloatMessage floating;
    EXPECT_TRUE(floatEnvelope.GetMessage(floating));
    EXPECT_FLOAT_EQ(floating.FloatValue(), 2.5f);
    EXPECT_EQ(floatEnvelope.MessageId(), 6);

    // Same kind, other class.
    const AEnvelope paramEnvelope(new ATrackParamMessage(1, 2, 0.5f));
    // Both classes report kind 6, yet the float target is refused and keeps 3.0, so matching goes
    // by class, not by kind.
    AFloatMessage untouched(3.0f);
    EXPECT_FALSE(paramEnvelope.GetMessage(untouched));
    EXPECT_FLOAT_EQ(untouched.FloatValue(), 3.0f);
    ATrackParamMessage param;
    EXPECT_TRUE(paramEnvelope.GetMessage(param));
    EXPECT_EQ(param.TrackIndex(), 2);

    // A derived class is accepted for its base.
    const AEnvelope errorEnvelope(new AErrorMessage("Out of memory."));
    // An AStringMessage target takes the stored AErrorMessage because it is its base; the reverse,
    // with stringEnvelope, is refused.
    AStringMessage text;
    EXPECT_TRUE(errorEnvelope.GetMessage(text));
    EXPECT_EQ(text.StringMessage(), "Out of memory.");
    EXPECT_EQ(text.MessageId(), 4);  // assignment copies the kind
    AErrorMessage error;
    EXPECT_TRUE(errorEnvelope.GetMessage(error));
    EXPECT_EQ(error.ErrorMessage(), "Out of memory.");
    const AEnvelope stringEnvelope(new AStringMessage("plain"));
    EXPECT_FALSE(stringEnvelope.GetMessage(error));

    const AEnvelope rectEnvelope(new ARectMessage(ARect(1, 2, 3, 4)));
    ARectMessage rect;
    EXPECT_TRUE(rectEnvelope.GetMessage(rect));
    EXPECT_EQ(rect.RectValue(), ARect(1, 2, 3, 4));

    const AEnvelope fileEnvelope(new AFileMessage(AHardwareFile("songs/a.tnsn", UserStore())));
    // The target starts from an empty file, so the path and filesystem checked next can only come
    // from the envelope.
    AFileMessage file{AHardwareFile()};
    EXPECT_TRUE(fileEnvelope.GetMessage(file));
    EXPECT_EQ(file.File().GetRelativePath(), "songs/a.tnsn");
    EXPECT_EQ(file.File().GetFilesystem(), UserStore());

    std::ostringstream out;
    // Streaming writes the stored message's MessageString, prefix included.
    out << errorEnvelope;
    EXPECT_EQ(out.str(), "Error: Out of memory.");
}

TEST(AEnvelope, CopiesShareTheMessageUntilTheLastOneGoes)
{
    std::atomic<int> destroyed{0};
    // first lives on the heap so it can be deleted while second and third still share its message.
    auto* first = new AEnvelope(new ACountedMessage(destroyed));
    AEnvelope second(*first);
    AEnvelope third;
    third = second;
    delete first;
    EXPECT_EQ(destroyed, 0);
    second = AEnvelope(new AIntMessage(1));  // reassignment drops one share
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(third.MessageId(), 1);
    // Replacing the last holder releases the final share, so the count moves from 0 to 1 here and
    // nowhere earlier.
    third = AEnvelope();
    EXPECT_EQ(destroyed, 1);
}

TEST(AEnvelope, SharesMayBeDroppedOnManyThreads)
{
    std::atomic<int> destroyed{0};
    for (int round = 0; round < 50; ++round)
    {
        std::vector<std::thread> threads;
        {
            // The scope closes before the joins, so the final share may be released on any of the
            // workers.
            const AEnvelope envelope(new ACountedMessage(destroyed));
            for (int t = 0; t < 4; ++t)
            {
                // Each thread captures its own copy and then makes and drops 100 more, raising and
                // lowering the shared count on four threads at once.
                threads.emplace_back([envelope] {
                    for (int i = 0; i < 100; ++i)
                    {
                        AEnvelope copy(envelope);
                        ABlankMessage blank;
                        copy.GetMessage(blank);
                    }
                });
            }
        }
        for (std::thread& thread : threads)
            thread.join();
        // Once all threads have joined, exactly one more message must have been destroyed per
        // round.
        EXPECT_EQ(destroyed, round + 1);
    }
}
