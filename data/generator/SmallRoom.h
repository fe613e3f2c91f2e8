#pragma once

#include <vector>

// A small, damped room (parallel combs into series all-passes) that gives acoustic drums
// the air of the space they were played in.
class SmallRoom
{
public:
    // `size` scales the delay lengths (1 is a small studio room), `decay` is the comb
    // feedback and `damping` darkens the reflections.
    SmallRoom(double size, double decay, double damping);

    // Adds the room's answer to `buffer` at `wet`, lengthening the buffer by `tail` seconds.
    void Apply(std::vector<double>& buffer, double wet, double tail);

private:
    struct Line
    {
        std::vector<double> samples;
        std::size_t position = 0;
        double filtered = 0.0;
    };

    std::vector<Line> fCombs;
    std::vector<Line> fAllPasses;
    double fDecay;
    double fDamping;
};
