/*
 * Numbers each exception and composes its text once, in the constructor. what() only hands that
 * text out, and subclasses add their fixed suffixes through AppendToMessage.
 */
#include "base/errors/ATandorException.h"

#include <iostream>
#include <sstream>

std::atomic<unsigned long> ATandorException::sCount{0};
const std::string ATandorException::sPrefix("[Tandor]");

ATandorException::ATandorException(const std::string& sentence)
{
    try
    {
        // Atomic pre-increment: numbering starts at 1, and no two threads get the same number.
        const unsigned long number = ++sCount;
        std::ostringstream text;
        text << "(" << number << ") " << sPrefix << ": " << sentence;
        fMessage = text.str();
    }
    catch (...)
    {
        // If composing throws, the text stays empty; printing the notice is guarded as well.
        try
        {
            std::cout << sPrefix << "Unknown error occured when creating an exception object." << std::endl;
        }
        catch (...)
        {
        }
    }
}

ATandorException::~ATandorException() = default;

const char* ATandorException::what() const noexcept
{
    return fMessage.c_str();
}

void ATandorException::AppendToMessage(const char* suffix) noexcept
{
    try
    {
        fMessage += suffix;
    }
    catch (...)
    {
    }
}
