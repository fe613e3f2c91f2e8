// The song's property handlers: formatting, steps and fractions against a getter and setter
// of the song, and the value-less soft-key handlers song mode's pages are made of.

#include "base/errors/APropertyHandlerException.h"
#include "firmware/modes/model/song/ASong.h"
#include "firmware/modes/song/properties/ASongNonProperty.h"
#include "firmware/modes/song/properties/ASongSoftKeyFunction.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace
{

    // Makes text longer than a handler keeps, so a test can see where the handler cuts it:
    // snprintf writes at most size-1 characters and then a terminator.
    const char* Number(int value, char* buffer, int size)
    {
        std::snprintf(buffer, static_cast<size_t>(size), "%d entries and more text", value);
        return buffer;
    }

    // Writes only the terminator. The value-less handlers and the second handler in the buffer
    // check use it.
    const char* Empty(int, char* buffer, int)
    {
        buffer[0] = '\0';
        return buffer;
    }

    // Never returns. FormattedValue is expected to catch the exception and answer "-".
    const char* Throws(int, char*, int)
    {
        throw std::runtime_error("format");
    }

    // A handler on the song's writable flag (0 or 1).
    class WritableHandler : public ASongPropertyHandler
    {
    public:
        explicit WritableHandler(Formatter formatter = Number)
            : ASongPropertyHandler("Writable", 0, 1, AProperty::kStepUnits, formatter, nullptr, nullptr, true)
        {
        }
        // Maps the song's flag to 0 or 1. A null song goes to the base getter, and the null-song
        // test below expects that path to end in an APropertyHandlerException.
        int CallGetter(ASong* song) const override
        {
            if (song == nullptr)
                return ASongPropertyHandler::CallGetter(song);
            return song->Writable() ? 1 : 0;
        }
        // Any nonzero value sets the flag, and only 0 clears it. A null song is handed to the base
        // setter first.
        void CallSetter(ASong* song, int value) const override
        {
            if (song == nullptr)
                ASongPropertyHandler::CallSetter(song, value);
            song->SetWritable(value != 0);
        }
    };

    // The cases run in order on one song, each starting from the value the one before left, and a
    // fresh song starts writable. Steps of -1 and -5 both land on 0, and 3.9 and 0.5 both land on
    // 1. A fraction just below zero gives 0, 0.01 already gives 1, and 7 stays at 1.
    TEST(SongProperties, StepsAndFractionsStayInTheRange)
    {
        ASong song(AHardwareFile("songs/S.tnsn", ""));
        WritableHandler handler;
        const struct
        {
            bool stepwise;
            float amount;
            bool writable;
        } cases[] = {{true, -1.0f, false}, {true, -5.0f, false}, {true, 3.9f, true}, {true, 0.5f, true},
                     {false, -0.0001f, false}, {false, 0.01f, true}, {false, 7.0f, true}};
        for (const auto& c : cases)
        {
            handler.SetValue(&song, c.stepwise, c.amount);
            EXPECT_EQ(c.writable, song.Writable()) << c.stepwise << " " << c.amount;
        }
    }

    // The "1" is the fresh song's writable flag. The 15 characters leave the 16th byte for the
    // terminator.
    TEST(SongProperties, FormattingFitsSixteenCharactersAndNeverThrows)
    {
        ASong song(AHardwareFile("songs/S.tnsn", ""));
        WritableHandler handler;
        const std::string text = handler.FormattedValue(&song);
        EXPECT_EQ("1 entries and m", text);
        EXPECT_EQ(15u, text.size());
        EXPECT_STREQ("-", handler.FormattedValue(nullptr));
        WritableHandler throwing(Throws);
        EXPECT_STREQ("-", throwing.FormattedValue(&song));
        // Each handler keeps its own text.
        WritableHandler other(Empty);
        const char* first = handler.FormattedValue(&song);
        other.FormattedValue(&song);
        EXPECT_STREQ("1 entries and m", first);
    }

    // With no getter or setter, both calls throw instead of touching the song. The text falls back
    // to "-", and the handler cannot be selected.
    TEST(SongProperties, MissingSongOrAccessorsFailAndChangeNothing)
    {
        ASong song(AHardwareFile("songs/S.tnsn", ""));
        const ASongPropertyHandler bare("Bare", 0, 10, AProperty::kStepUnits, Number, nullptr, nullptr, false);
        EXPECT_THROW(bare.CallGetter(&song), APropertyHandlerException);
        EXPECT_THROW(bare.CallSetter(&song, 1), APropertyHandlerException);
        EXPECT_STREQ("-", bare.FormattedValue(&song));
        EXPECT_FALSE(bare.Selectable());
        const WritableHandler handler;
        EXPECT_THROW(handler.IncrementAbsolutely(nullptr, 1), APropertyHandlerException);
    }

    // Both kinds show their formatter's text, can be selected and read as 0. Each refuses a step
    // and a fraction, and the song stays clean and writable after both attempts.
    TEST(SongProperties, SoftKeysShowALabelAndCarryNoValue)
    {
        ASong song(AHardwareFile("songs/S.tnsn", ""));
        const ASongNonProperty empty("", Empty);
        const ASongSoftKeyFunction key("Start", Empty);
        for (const ASongPropertyHandler* handler : {static_cast<const ASongPropertyHandler*>(&empty),
                                                    static_cast<const ASongPropertyHandler*>(&key)})
        {
            EXPECT_STREQ("", handler->FormattedValue(&song)) << handler->fName;
            EXPECT_TRUE(handler->Selectable()) << handler->fName;
            EXPECT_EQ(0, handler->Value(&song)) << handler->fName;
            EXPECT_THROW(handler->SetValue(&song, true, 1.0f), APropertyHandlerException) << handler->fName;
            EXPECT_THROW(handler->SetValue(&song, false, 0.5f), APropertyHandlerException) << handler->fName;
        }
        EXPECT_STREQ("Start", key.fName);
        EXPECT_FALSE(song.IsDirty());
        EXPECT_TRUE(song.Writable());
    }
}
