#pragma once

#include <vector>

// A second-order filter section (the usual cookbook designs), run in double precision.
class Biquad
{
public:
    static Biquad LowPass(double hz, double q = 0.7071);
    static Biquad HighPass(double hz, double q = 0.7071);
    // Band pass with 0 dB at the centre.
    static Biquad BandPass(double hz, double q);
    static Biquad Peak(double hz, double q, double gainDb);
    static Biquad HighShelf(double hz, double q, double gainDb);

    double Process(double x);
    // Filters a whole buffer in place, starting from rest.
    void Run(std::vector<double>& buffer);
    void Reset();

private:
    Biquad(double b0, double b1, double b2, double a0, double a1, double a2);

    double fB0, fB1, fB2, fA1, fA2;
    double fZ1 = 0.0;
    double fZ2 = 0.0;
};
