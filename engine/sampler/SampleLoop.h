#pragma once

namespace D2Urod
{
    class ADSR;
    class AStereoMultiModeFilter;
    class LowPassFilter;

    // Block functions shared by the voices and the external input. They work in blocks of at
    // most kLoopBlockFrames frames in fixed work arrays and allocate nothing.

    const int kLoopBlockFrames = 256;
    // Destinations of one render, in this order: main out, send bus 0, 1 and 2.
    const int kDestinationCount = 4;

    // A source: whole channel arrays indexed by absolute frame; a null right array is mono.
    struct ASourcePair
    {
        const float* left;
        const float* right;
    };

    // A destination with its two gains; a null left buffer receives nothing.
    struct ADestinationPair
    {
        float* left;
        float* right;
        float gainL;
        float gainR;
    };

    // What the block passes through: the layer's low-pass, the note's envelope and the
    // track filter, each when its flag is set and it exists. The envelope starts its release
    // at output frame releaseFrame (a note's length running out) when that is not negative.
    struct ARenderStages
    {
        bool useLowPass;
        LowPassFilter* lowPass;
        bool useTrackFilter;
        AStereoMultiModeFilter* trackFilter;
        bool useEnvelope;
        ADSR* envelope;
        long releaseFrame = -1;
    };

    // Copies `frames` source frames from sourceFrame and mixes them in at outputFrame.
    void SampleLoop(const ASourcePair& source, const ADestinationPair* destinations, unsigned long frames,
                    unsigned long sourceFrame, unsigned long outputFrame, const ARenderStages& stages);

    // Produces `outputFrames` frames by linear interpolation from sourcePosition in steps of
    // `step` and mixes them in at outputFrame. Source frames at or beyond `limit` read as the
    // loop from `wrapTo` when it is not negative, else as 0.
    void ResampleLoop(const ASourcePair& source, const ADestinationPair* destinations, unsigned long outputFrames,
                      double sourcePosition, unsigned long outputFrame, unsigned long limit, double step,
                      const ARenderStages& stages, long wrapTo = -1);

    // Filters one block of at most kLoopBlockFrames frames, applies the envelope and adds it
    // into every destination. A null workRight is mono: the left block feeds both sides.
    void ProcessLoop(float* workLeft, float* workRight, const ADestinationPair* destinations, int frames,
                     unsigned long outputFrame, const ARenderStages& stages);

    inline float linear_interpolation(float a, float b, float f)
    {
        return (1.0f - f) * a + f * b;
    }

    // Every source value read while resampling passes through here unchanged.
    inline float TestSampleRange(float value)
    {
        return value;
    }
}
