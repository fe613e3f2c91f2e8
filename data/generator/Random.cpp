/*
 * Implements the seeded xorshift generator; every other draw is built on Uniform, one state step
 * per draw.
 */
#include "data/generator/Random.h"

#include <cmath>

// A zero state would stay zero under xorshift, so seed 0 is replaced by a fixed nonzero value.
Random::Random(std::uint64_t seed)
    : fState(seed != 0 ? seed : 0x9E3779B97F4A7C15ull)
{
}

Random Random::FromName(const std::string& name)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : name)
    {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return Random(hash);
}

double Random::Uniform()
{
    fState ^= fState >> 12;
    fState ^= fState << 25;
    fState ^= fState >> 27;
    const std::uint64_t value = fState * 2685821657736338717ull;
    // The top 53 bits divided by 2^53 give a double in [0, 1).
    return static_cast<double>(value >> 11) * (1.0 / 9007199254740992.0);
}

double Random::Bipolar()
{
    return Uniform() * 2.0 - 1.0;
}

double Random::Range(double low, double high)
{
    return low + (high - low) * Uniform();
}

double Random::LogRange(double low, double high)
{
    // Needs both bounds positive: 100 to 10000 at Uniform 0.5 gives 1000.
    return low * std::exp(std::log(high / low) * Uniform());
}
