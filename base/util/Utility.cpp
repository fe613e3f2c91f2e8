/*
 * Implements the Utility helpers: decibel and pitch conversions, clamped integer arithmetic,
 * sample-to-time and decibel formatting, version parsing and ordering, and case and replacement
 * functions for strings. Each function stands alone and keeps no state; only VersionString reaches
 * outside, through Platform::VersionString.
 */
#include "base/util/Utility.h"

#include "platform/PlatformPaths.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace Utility
{
float DecibelsToLinearGain(int decibels)
{
    // Example: -6 dB gives exponent -0.3 and a gain of about 0.501; the exponent is computed in
    // float, the power in double.
    const float exponent = static_cast<float>(decibels) / 20.0f;
    return static_cast<float>(std::pow(10.0, static_cast<double>(exponent)));
}

float LinearGainToDecibels(double gain)
{
    // Example: gain 0.5 gives about -6.02; a negative gain gives NaN from log10.
    return static_cast<float>(20.0 * std::log10(gain));
}

// Example: 7 semitones give a ratio of about 1.498, and -12 give 0.5.
float SemitonesToLinearPitchRatio(float semitones)
{
    // Equal temperament: twelve semitones double the pitch.
    return static_cast<float>(std::pow(2.0, static_cast<double>(semitones) / 12.0));
}

int BytesToSamples(int bytes, int channels, int bitsPerSample)
{
    // Example: 4096 bytes of 16-bit stereo give 4096 / 2 / 2 = 1024; bit depths below 8 make
    // bytesPerSample 0 and so give 0.
    const int bytesPerSample = bitsPerSample / 8;
    if (bytesPerSample == 0 || channels == 0)
        return 0;
    return bytes / bytesPerSample / channels;
}

bool IsNan(float value)
{
    return std::isnan(value);
}

int SaturatedInt(double value)
{
    // NaN is tested first because it fails both range comparisons below.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    // Example: -2.7 gives -2 and 3e9 gives INT_MAX.
    return static_cast<int>(value);
}

int SaturatedSum(int a, long long b)
{
    // A b so large that a + b could overflow long long is used alone; it lies outside int's range
    // anyway, so the clamp gives the same result. Example: a = INT_MAX, b = 1 sums to 2147483648
    // and gives INT_MAX.
    const long long sum = (b > LLONG_MAX - INT_MAX || b < LLONG_MIN - INT_MIN) ? b : static_cast<long long>(a) + b;
    if (sum >= INT_MAX)
        return INT_MAX;
    if (sum <= INT_MIN)
        return INT_MIN;
    return static_cast<int>(sum);
}

std::string SamplesToTime(int samples, int sampleRate)
{
    if (sampleRate <= 0)
        return "0:0:0.00";
    // Example: 441000 samples at 44100 give 10 seconds and "0:0:10.00".
    const float seconds = static_cast<float>(samples) / static_cast<float>(sampleRate);

    // Whole minutes and hours taken off by remainder rather than by repeated subtraction,
    // which stalls once the value is too large for 60 to change it.
    long long hours = 0;
    long long minutes = 0;
    double rest = seconds;
    // Example: 3700 seconds leave remainder 40 and 61 minutes, split into 1 hour and 1 minute,
    // giving "1:1:40.00"; values below 60, negatives included, stay in the seconds field.
    if (rest >= 60.0)
    {
        const double remainder = std::fmod(rest, 60.0);
        minutes = static_cast<long long>((rest - remainder) / 60.0);
        rest = remainder;
        hours = minutes / 60;
        minutes %= 60;
    }

    char secondsText[64];
    std::snprintf(secondsText, sizeof secondsText, "%2.2f", rest);
    std::ostringstream text;
    text << hours << ":" << minutes << ":" << secondsText;
    return text.str();
}

std::string DBToString(float decibels, bool withUnit)
{
    std::ostringstream text;
    // Exactly -120 and NaN fail both tests and give "-inf."; positive values get a plus sign, and
    // numbers use the stream's default six significant digits.
    if (decibels > -120.0f && decibels <= 0.0f)
        text << decibels;
    else if (decibels > 0.0f)
        text << "+" << decibels;
    else
        return "-inf.";
    if (withUnit)
        text << " dB";
    return text.str();
}

std::string VersionString()
{
    const char* version = Platform::VersionString();
    // A null or empty platform string gives "error".
    return version != nullptr && version[0] != '\0' ? std::string(version) : std::string("error");
}

bool ParseVersionString(const std::string& text, Version& version)
{
    // Each number is read whole; a field ends where its digits do.
    const char* p = text.c_str();
    // Digits build up in 64 bits, clamped to 0xFFFFFFFF at each step, so a long run of digits
    // cannot overflow; "99999999999" reads as 4294967295.
    const auto number = [&p](unsigned& value) {
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return false;
        unsigned long long read = 0;
        while (std::isdigit(static_cast<unsigned char>(*p)))
        {
            read = std::min<unsigned long long>(read * 10 + static_cast<unsigned>(*p - '0'), 0xFFFFFFFFu);
            ++p;
        }
        value = static_cast<unsigned>(read);
        return true;
    };
    // Counts numeric fields taken: 1 after major, 2 after minor, 3 after revision.
    int read = 0;
    if (!number(version.major))
        return false;
    ++read;
    // Without a dot after major the parse fails, though major is already stored.
    if (*p != '.')
        return false;
    ++p;
    if (!number(version.minor))
        return false;
    ++read;
    // Revision, phase and build are optional; "1.2" returns true and leaves them untouched.
    if (*p == '.')
    {
        ++p;
        if (number(version.revision))
        {
            ++read;
            // Any character after the revision becomes the phase; trace "1.2.3b45": 1, 2, 3, phase
            // 'b', build 45.
            if (*p != '\0')
            {
                version.phase = static_cast<unsigned char>(*p++);
                unsigned build = 0;
                if (number(build))
                    version.build = static_cast<unsigned short>(std::min(build, 0xFFFFu));
            }
        }
    }
    return read > 1;
}

unsigned char PhaseValue(char phase)
{
    switch (std::tolower(static_cast<unsigned char>(phase)))
    {
        case 'd': return 0;
        case 'a': return 1;
        case 'b': return 2;
        case 'f': return 3;
        default: return 4;
    }
}

bool VersionLessThan(const std::string& a, const std::string& b)
{
    Version first;
    Version second;
    // Results are ignored; fields not read stay 0.
    ParseVersionString(a, first);
    ParseVersionString(b, second);

    if (first.major != second.major)
        return first.major < second.major;
    if (first.minor != second.minor)
        return first.minor < second.minor;
    if (first.revision != second.revision)
        return first.revision < second.revision;

    // A missing phase is 0, which PhaseValue ranks 4, above f: "1.2.3" is not older than
    // "1.2.3f1", while "1.2.3b45" is older than "1.2.3f1".
    const unsigned char firstPhase = PhaseValue(static_cast<char>(first.phase));
    const unsigned char secondPhase = PhaseValue(static_cast<char>(second.phase));
    if (firstPhase < secondPhase)
        return true;
    // Only the same phase letter goes on to compare builds.
    if (first.phase != second.phase)
        return false;
    return first.build < second.build;
}

std::string LowerCase(const std::string& text)
{
    std::string result(text);
    // The unsigned char cast keeps bytes above 127 valid for tolower.
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

std::string UpperCase(const std::string& text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

void ReplaceAll(const std::string& find, const std::string& replacement, std::string& subject)
{
    if (find.empty())
        return;
    std::string::size_type position = 0;
    while ((position = subject.find(find, position)) != std::string::npos)
    {
        subject.replace(position, find.size(), replacement);
        // Skipping past the inserted text stops a replacement that contains find, such as "a" into
        // "aa", from looping forever.
        position += replacement.size();
    }
}

std::string ReplaceChars(std::string text, const char* set, const char* replacement)
{
    if (set == nullptr || set[0] == '\0' || replacement == nullptr || replacement[0] == '\0')
        return text;
    std::string::size_type position = 0;
    while ((position = text.find_first_of(set, position)) != std::string::npos)
    {
        // Only the first character of replacement is used.
        text[position] = replacement[0];
        ++position;
    }
    return text;
}
}
