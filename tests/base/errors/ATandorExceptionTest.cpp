/*
 * Checks the text each exception class builds: "(n) [Tandor]: ", then the sentence with that
 * class's own words added before or after it. n comes from a counter shared by every class, which
 * is why the numbering tests build their exceptions back to back. Every class must be catchable
 * both as ATandorException and as std::exception. The base class must be abstract, and a copy must
 * keep the original's text, number included. Split takes the text apart so that a test can compare
 * the number and the tail separately.
 */
#include "base/errors/AAllocationException.h"
#include "base/errors/AEngineException.h"
#include "base/errors/AFileException.h"
#include "base/errors/AImplementationException.h"
#include "base/errors/ALedIdCollisionException.h"
#include "base/errors/AMidiSystemException.h"
#include "base/errors/APropertyHandlerException.h"
#include "base/errors/ASysExException.h"
#include "base/errors/AXmlException.h"
#include "base/files/AFilesystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
    // "(<n>) [Tandor]: rest" split into n and rest; n is 0 when the text has another shape.
    struct Composed
    {
        // A number of 0 means the text did not have the expected shape, since real numbers are
        // above zero.
        unsigned long number = 0;
        std::string rest;
    };

    // For example, "(12) [Tandor]: Went wrong." gives 12 and "Went wrong.". std::stoul throws if
    // the characters between "(" and the marker are not digits.
    Composed Split(const std::string& text)
    {
        Composed result;
        const std::string marker = ") [Tandor]: ";
        const auto close = text.find(marker);
        // The emptiness test comes first, so text[0] is never read on an empty string.
        if (text.empty() || text[0] != '(' || close == std::string::npos)
            return result;
        result.number = std::stoul(text.substr(1, close - 1));
        result.rest = text.substr(close + marker.size());
        return result;
    }

    struct ExceptionCase
    {
        const char* name;
        std::function<void(const std::string&)> thrower;
        const char* expectedTail;  // what follows "[Tandor]: " for the sentence "Went wrong."
    };

    // One entry per class. Each thrower takes the sentence, so both loop tests share the table.
    // The tails show where each class puts its own words: after the sentence, in front of it, or
    // nowhere.
    std::vector<ExceptionCase> Cases()
    {
        return {
            {"AImplementationException", [](const std::string& s) { throw AImplementationException(s); }, "Went wrong."},
            {"AAllocationException", [](const std::string& s) { throw AAllocationException(s); }, "Went wrong. Not enough resources"},
            {"AXmlException", [](const std::string& s) { throw AXmlException(s); }, "Went wrong."},
            {"AEngineException", [](const std::string& s) { throw AEngineException(s); }, "Went wrong. Sound engine."},
            {"AMidiSystemException", [](const std::string& s) { throw AMidiSystemException(s); }, "Went wrong. Midi systems."},
            {"ASysExException", [](const std::string& s) { throw ASysExException(s); }, "SysEx error: Went wrong."},
            {"APropertyHandlerException", [](const std::string& s) { throw APropertyHandlerException(s); },
             "Went wrong. Failed to handle property request."},
            {"ALedIdCollisionException", [](const std::string& s) { throw ALedIdCollisionException(s); },
             "Went wrong. Led Manager: Id already exists."},
            {"AFileException", [](const std::string& s) { throw AFileException(s); }, "File error: Went wrong."},
        };
    }
}

// Catching by the base reference checks the hierarchy. The flag catches a thrower that does not
// throw at all, while an exception of an unrelated type escapes and fails the test.
TEST(ATandorExceptionTest, EveryClassComposesItsTextAndIsCaughtAsTheBase)
{
    for (const auto& c : Cases())
    {
        SCOPED_TRACE(c.name);
        bool caught = false;
        try
        {
            c.thrower("Went wrong.");
        }
        catch (const ATandorException& e)
        {
            caught = true;
            const Composed parts = Split(e.what());
            EXPECT_GT(parts.number, 0u) << e.what();
            EXPECT_EQ(parts.rest, c.expectedTail);
        }
        EXPECT_TRUE(caught);
    }
}

TEST(ATandorExceptionTest, StandardExceptionCatchesTheFamily)
{
    for (const auto& c : Cases())
    {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.thrower("x"), std::exception);
    }
}

// Three different classes take consecutive numbers, so the counter is shared, not per class.
// sCount then equals the newest number, which means a construction increments the counter and
// shows the incremented value.
TEST(ATandorExceptionTest, NumbersCountEveryConstructionWhateverTheClass)
{
    const AXmlException first("a");
    const AAllocationException second("b");
    const AFileException third("c");
    const unsigned long n = Split(first.what()).number;
    EXPECT_EQ(Split(second.what()).number, n + 1);
    EXPECT_EQ(Split(third.what()).number, n + 2);
    EXPECT_EQ(ATandorException::sCount.load(), n + 2);
    EXPECT_EQ(ATandorException::sPrefix, "[Tandor]");
}

TEST(ATandorExceptionTest, ExactTextOfOneException)
{
    const AAllocationException e("Failed to create copy of current kit.");
    // sCount is read after e is built, so it equals e's own number as long as nothing else is
    // constructed in between.
    const std::string expected = "(" + std::to_string(ATandorException::sCount.load()) +
                                 ") [Tandor]: Failed to create copy of current kit. Not enough resources";
    EXPECT_EQ(std::string(e.what()), expected);
}

// With an empty sentence, the blank that joins a sentence to the class's added words remains,
// giving two blanks after the colon. A class that adds nothing ends at ": ".
TEST(ATandorExceptionTest, EmptySentenceKeepsTheBlankAfterTheColon)
{
    const AAllocationException allocation("");
    EXPECT_EQ(Split(allocation.what()).rest, " Not enough resources");
    EXPECT_NE(std::string(allocation.what()).find(":  Not enough resources"), std::string::npos);

    const AImplementationException plain("");
    const std::string text = plain.what();
    EXPECT_EQ(text.substr(text.size() - 2), ": ");
}

TEST(ATandorExceptionTest, XmlExceptionAddsNothing)
{
    const AXmlException e("Missing node reading a string");
    const std::string text = e.what();
    const std::string sentence = "Missing node reading a string";
    // This assertion guards the substr below, which would throw if the text were shorter than the
    // sentence.
    ASSERT_GE(text.size(), sentence.size());
    EXPECT_EQ(text.substr(text.size() - sentence.size()), sentence);
}

// Built from a store instead of a sentence, the text gives the store's second constructor argument
// followed by its first in parentheses.
TEST(ATandorExceptionTest, MissingPackNamesTheStore)
{
    const AFilesystem store("1234-abcd", "SD1", AFilesystem::MountInfo(), "");
    const AFileException e(store);
    EXPECT_EQ(Split(e.what()).rest, "Missing pack: SD1 (1234-abcd)");
}

// As the base is abstract, only the derived classes can be thrown. The copy's text matches the
// original's, so copying did not take a new number.
TEST(ATandorExceptionTest, BaseIsAbstractAndCopiesKeepTheText)
{
    EXPECT_TRUE(std::is_abstract<ATandorException>::value);
    const AEngineException original("Failed to get engine instance.");
    const AEngineException copy(original);
    EXPECT_STREQ(copy.what(), original.what());
}
