// The store's well-known sounds: the metronome click, the empty sample every new layer
// starts from, and the new-sample template of sample mode.
#include "data/generator/Biquad.h"
#include "data/generator/Catalog.h"
#include "data/generator/Synth.h"

namespace Catalog
{
    namespace
    {
        // A short, woody tick tuned to G6; the engine plays the bar's first beat 3 semitones up.
        Sound Click(Random& random)
        {
            Synth::Buffer out(FramesFor(0.09), 0.0);
            Synth::AddPartials(out, {{1568.0, 0.8, 0.018}, {3167.0, 0.3, 0.009}, {4705.0, 0.15, 0.006}}, 0.0003);
            Synth::AddClick(out, random, {Biquad::HighPass(3000.0)}, {0.0001, 0.0008}, 0.6);
            return Sound(out);
        }

        FactorySample Silence(const std::string& path, double seconds)
        {
            FactorySample sample;
            sample.path = path;
            sample.finish.normalize = false;
            sample.make = [seconds](Random&) { return Sound(Synth::Buffer(FramesFor(seconds), 0.0)); };
            return sample;
        }
    }

    void AddUtilitySounds(std::vector<FactorySample>& list)
    {
        FactorySample click;
        click.path = "click.wav";
        click.finish.loudnessDb = kReferenceDb + 2.0;
        click.finish.fadeOutShare = 0.3;
        click.make = Click;
        list.push_back(click);

        list.push_back(Silence("emptySample.wav", 1.0));
        list.push_back(Silence("samples/NewSample.wav", 1.0));
    }
}
