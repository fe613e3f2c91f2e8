#pragma once

#include <cstdint>
#include <string>

// A small deterministic number source (xorshift64*): the same seed gives the same numbers
// on every machine and every run, so the factory sounds come out bit for bit the same.
class Random
{
public:
    explicit Random(std::uint64_t seed);

    // A source seeded from a name (FNV-1a), so every sound has its own stable stream.
    static Random FromName(const std::string& name);

    // Uniform in [0, 1).
    double Uniform();
    // Uniform in [-1, 1).
    double Bipolar();
    // Uniform in [low, high).
    double Range(double low, double high);
    // Log-uniform in [low, high), for frequencies.
    double LogRange(double low, double high);

private:
    std::uint64_t fState;
};
