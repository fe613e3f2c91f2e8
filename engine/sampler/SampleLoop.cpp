/*
 * Moves audio from a source into up to four destinations in blocks of at most kLoopBlockFrames.
 * SampleLoop copies frames straight across, while ResampleLoop interpolates at a fractional
 * position and reads past a limit as a loop or as silence. Both hand each block to ProcessLoop,
 * which applies the optional low-pass, envelope and track filter in that order, then adds the
 * result into each destination at the matching output frame. Voice state and filter state are
 * changed only through the stages passed in.
 */
#include "engine/sampler/SampleLoop.h"

#include "engine/sampler/ADSR.h"
#include "engine/sampler/AStereoMultiModeFilter.h"
#include "engine/sampler/LowPassFilter.h"

#include <algorithm>

namespace D2Urod
{
    namespace
    {
        // A source frame at or beyond the limit: the loop again, or silence.
        inline float ReadBeyond(const float* channel, unsigned long index, unsigned long limit, long wrapTo)
        {
            // A negative wrapTo, or one at or past the limit, leaves no loop, so every frame there
            // reads as silence.
            if (wrapTo < 0 || static_cast<unsigned long>(wrapTo) >= limit)
                return 0.0f;
            // The loop covers wrapTo up to, but not including, the limit.
            const unsigned long loopLength = limit - static_cast<unsigned long>(wrapTo);
            // For example, with limit 1000 and wrapTo 800, index 1005 reads channel[800 + 5 %
            // 200], which is frame 805.
            return channel[static_cast<unsigned long>(wrapTo) + (index - limit) % loopLength];
        }

        // Frames before the limit are read directly; only those at or past it take the
        // wrap-or-silence path.
        inline float Read(const float* channel, unsigned long index, unsigned long limit, long wrapTo)
        {
            return index < limit ? channel[index] : ReadBeyond(channel, index, limit, wrapTo);
        }

        // Adds into the destination rather than overwriting it, so several voices and the input
        // can share one buffer.
        inline void Mix(const float* work, float* destination, float gain, int frames)
        {
            for (int j = 0; j < frames; ++j)
                destination[j] += work[j] * gain;
        }
    }

    // Frames must not exceed kLoopBlockFrames, because the envelope values are gathered in a fixed
    // array of that size.
    void ProcessLoop(float* workLeft, float* workRight, const ADestinationPair* destinations, int frames,
                     unsigned long outputFrame, const ARenderStages& stages)
    {
        // An empty block returns before the envelope or any filter is touched, so none of their
        // states advance.
        if (frames <= 0)
            return;

        const bool stereo = workRight != nullptr;
        // The low-pass runs before the envelope, on the raw source, and the track filter runs
        // after it.
        if (stages.useLowPass && stages.lowPass != nullptr)
        {
            if (stereo)
                stages.lowPass->ProcessStereo(workLeft, workRight, frames);
            else
                stages.lowPass->ProcessMono(workLeft, frames);
        }
        if (stages.useEnvelope && stages.envelope != nullptr)
        {
            // A stack buffer holding one envelope value per frame, so nothing is allocated on the
            // audio thread.
            float envelope[kLoopBlockFrames];
            ADSR& adsr = *stages.envelope;
            // By default the whole block is sustained; a pending release frame can shorten that
            // part.
            int sustained = frames;
            // A release is inserted only if one is set and the envelope has not yet reached its
            // release state, so a release already under way is not restarted.
            if (stages.releaseFrame >= 0 && adsr.state() < ADSR::kRelease)
            {
                // releaseFrame and outputFrame share the same frame base, so the difference counts
                // frames from the start of this block.
                const long before = stages.releaseFrame - static_cast<long>(outputFrame);
                // Clamps the sustained part to the range 0 to frames. For example, releaseFrame
                // 110 with outputFrame 64 and 256 frames gives 46 sustained frames; a release
                // frame already passed gives 0.
                sustained = before <= 0 ? 0 : (before < frames ? static_cast<int>(before) : frames);
            }
            // The envelope advances over the sustained frames first, so the release starts on
            // exactly the right frame.
            adsr.get_values(envelope, sustained);
            if (sustained < frames)
            {
                // Starts the release with no delay, then fills the rest of the block from the
                // releasing envelope.
                adsr.release(0.0f);
                adsr.get_values(envelope + sustained, frames - sustained);
            }
            // The same envelope values scale both channels, so the stereo image stays unchanged.
            for (int j = 0; j < frames; ++j)
                workLeft[j] *= envelope[j];
            if (stereo)
                for (int j = 0; j < frames; ++j)
                    workRight[j] *= envelope[j];
        }
        // The track filter runs last, so its input is the enveloped signal.
        if (stages.useTrackFilter && stages.trackFilter != nullptr)
        {
            if (stereo)
                stages.trackFilter->ProcessStereo(workLeft, workRight, frames);
            else
                stages.trackFilter->ProcessMono(workLeft, frames);
        }

        // In mono, the left block also feeds each destination's right side, with that side's own
        // gain.
        const float* right = stereo ? workRight : workLeft;
        for (int d = 0; d < kDestinationCount; ++d)
        {
            const ADestinationPair& destination = destinations[d];
            // A destination with a null left buffer is skipped completely, including its right
            // side.
            if (destination.left == nullptr)
                continue;
            // Writes at outputFrame, so the caller must make sure outputFrame plus frames stays
            // inside each destination buffer.
            Mix(workLeft, destination.left + outputFrame, destination.gainL, frames);
            Mix(right, destination.right + outputFrame, destination.gainR, frames);
        }
    }

    // Copies the source into the work arrays block by block, leaving the source arrays unchanged
    // even though the filters work in place.
    void SampleLoop(const ASourcePair& source, const ADestinationPair* destinations, unsigned long frames,
                    unsigned long sourceFrame, unsigned long outputFrame, const ARenderStages& stages)
    {
        float workLeft[kLoopBlockFrames];
        float workRight[kLoopBlockFrames];
        while (frames > 0)
        {
            // Takes a full block, or whatever is left. For example, 600 frames become blocks of
            // 256, 256 and 88.
            const int block = static_cast<int>(std::min<unsigned long>(kLoopBlockFrames, frames));
            // The source must hold every frame from sourceFrame to sourceFrame plus frames; no
            // limit is checked here.
            std::copy(source.left + sourceFrame, source.left + sourceFrame + block, workLeft);
            if (source.right != nullptr)
                std::copy(source.right + sourceFrame, source.right + sourceFrame + block, workRight);
            // A mono source passes a null right array, so ProcessLoop runs its mono paths.
            ProcessLoop(workLeft, source.right != nullptr ? workRight : nullptr, destinations, block, outputFrame,
                        stages);
            // Source and output advance together, one source frame per output frame.
            sourceFrame += block;
            outputFrame += block;
            frames -= block;
        }
    }

    // The block loop picks one of three paths. If every read in the block, including each one's
    // neighbour, lies before the limit, it indexes the arrays directly. Otherwise each read goes
    // through Read.
    void ResampleLoop(const ASourcePair& source, const ADestinationPair* destinations, unsigned long outputFrames,
                      double sourcePosition, unsigned long outputFrame, unsigned long limit, double step,
                      const ARenderStages& stages, long wrapTo)
    {
        float workLeft[kLoopBlockFrames];
        float workRight[kLoopBlockFrames];
        const float* left = source.left;
        const float* right = source.right;
        while (outputFrames > 0)
        {
            // Block size follows the output frame count, not the source frame count.
            const int block = static_cast<int>(std::min<unsigned long>(kLoopBlockFrames, outputFrames));
            // The position of the block's last frame. For example, starting at 10.5 with step 2
            // over 256 frames, it is 10.5 + 255 × 2 = 520.5.
            const double last = sourcePosition + static_cast<double>(block - 1) * step;
            // Both the first and the last position must have their neighbour frame (index + 1)
            // before the limit. With a positive step the positions in between then lie inside too.
            const bool inside = sourcePosition >= 0.0 && last >= 0.0
                && static_cast<unsigned long>(last) + 1 < limit && static_cast<unsigned long>(sourcePosition) + 1 < limit;
            // The unchecked reads need both channels to exist, so a stereo block inside the range
            // takes the first path and a mono one the second.
            if (inside && right != nullptr)
            {
                // Every frame of the block and its partner lie before the limit.
                for (int j = 0; j < block; ++j)
                {
                    // The integer part picks the frame and the remainder becomes the interpolation
                    // weight. For example, position 10.25 blends frames 10 and 11 with weight
                    // 0.25.
                    const unsigned long i = static_cast<unsigned long>(sourcePosition);
                    const float f = static_cast<float>(sourcePosition - static_cast<double>(i));
                    sourcePosition += step;
                    workLeft[j] = linear_interpolation(TestSampleRange(left[i]), TestSampleRange(left[i + 1]), f);
                    workRight[j] = linear_interpolation(TestSampleRange(right[i]), TestSampleRange(right[i + 1]), f);
                }
            }
            else if (inside)
            {
                for (int j = 0; j < block; ++j)
                {
                    const unsigned long i = static_cast<unsigned long>(sourcePosition);
                    const float f = static_cast<float>(sourcePosition - static_cast<double>(i));
                    sourcePosition += step;
                    workLeft[j] = linear_interpolation(TestSampleRange(left[i]), TestSampleRange(left[i + 1]), f);
                }
            }
            else
            {
                // Near or past the limit, each frame and its neighbour go through Read, so past
                // the limit they wrap into the loop or read as silence.
                for (int j = 0; j < block; ++j)
                {
                    const unsigned long i = static_cast<unsigned long>(sourcePosition);
                    const float f = static_cast<float>(sourcePosition - static_cast<double>(i));
                    sourcePosition += step;
                    // This fallback path serves both mono and stereo sources, reading the right
                    // channel only when it exists.
                    workLeft[j] = linear_interpolation(TestSampleRange(Read(left, i, limit, wrapTo)),
                                                       TestSampleRange(Read(left, i + 1, limit, wrapTo)), f);
                    if (right != nullptr)
                        workRight[j] = linear_interpolation(TestSampleRange(Read(right, i, limit, wrapTo)),
                                                            TestSampleRange(Read(right, i + 1, limit, wrapTo)), f);
                }
            }
            // The source position has already moved on by block × step, while the output advances
            // by the block length.
            ProcessLoop(workLeft, right != nullptr ? workRight : nullptr, destinations, block, outputFrame, stages);
            outputFrame += block;
            outputFrames -= block;
        }
    }
}
