#pragma once

#include <iterator>

// The time signatures the device offers. So far only the name table, which the value
// formatters show; the rest of the class comes with the clock and transport.
class ATimeSignature
{
public:
    // First of the ten names, in signature order.
    static const char* const* NamesStart() { return std::begin(kNames); }
    // One past the last name.
    static const char* const* NamesEnd() { return std::end(kNames); }

private:
    static constexpr const char* kNames[] = {"2/2", "2/4", "3/4", "4/4", "5/4", "7/4", "6/8", "7/8", "9/8", "12/8"};
};
