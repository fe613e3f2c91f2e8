/*
 * Time-stretches and pitch-shifts an interleaved block with an offline Rubber Band stretcher in
 * three passes: study every block, process them while collecting ready output, then drain the
 * rest. Progress goes out as messages to a host dialog, whose cancelled end sets a flag each pass
 * checks. Output is clamped and gathered in a growing interleaved block; on success the input is
 * freed and that block returned, on cancel the input comes back.
 */
#include "engine/samples/ATimeStretchOperation.h"

#include "base/messages/ABroadcaster.h"
#include "base/messages/AFloatMessage.h"
#include "engine/core/facade/AEngineHost.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

namespace D2Urod
{
    namespace
    {
        // After the last block the stretcher hands out what is left and then reports -1.
        // Should it keep reporting 0 instead, give up after this many 10 ms waits.
        const int kMaxIdleWaits = 200;

        // Progress values run from 0.0 at the start to 1.0 at the end of Perform.
        void BroadcastProgress(float value)
        {
            ABroadcaster::BroadcastMessage(kMsgTimeStretchProgress, AEnvelope(new AFloatMessage(value)));
        }

        // Clamps to [-1, 1]: 1.3 becomes 1.0.
        inline float LimitSample(float v)
        {
            return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
        }

        // The output block, grown when the stretcher delivers more than expected.
        struct Output
        {
            float* block = nullptr;
            size_t capacity = 0;   // frames
            size_t produced = 0;   // frames
            int channels = 1;

            // Grows to at least 1.5 times the old capacity: from 1000 frames a need of 1200 gives
            // 1500, a need of 2000 gives 2000. New space is zeroed; channels must be set before
            // the first call.
            void Reserve(size_t frames)
            {
                if (frames <= capacity)
                    return;
                const size_t grown = std::max(frames, capacity + capacity / 2);
                float* bigger = new float[grown * channels]();
                std::copy(block, block + produced * channels, bigger);
                delete[] block;
                block = bigger;
                capacity = grown;
            }

            // Interleaves r frames from per-channel planes after those already produced, clamping
            // each value.
            void Store(float* const* planes, size_t r)
            {
                Reserve(produced + r);
                for (size_t k = 0; k < r; ++k)
                    for (int c = 0; c < channels; ++c)
                        block[(produced + k) * channels + c] = LimitSample(planes[c][k]);
                produced += r;
            }
        };

        // Per-channel buffers plus the raw pointer array the stretcher takes; Point must run after
        // any reallocation so the pointers follow the new storage.
        struct Planes
        {
            std::vector<std::vector<float>> storage;
            float* pointers[ATimeStretchOperation::kMaxChannels] = {};

            Planes(int channels, size_t size) : storage(channels, std::vector<float>(size)) { Point(); }

            // Only grows, and discards contents, which suits buffers that retrieve overwrites.
            void Grow(size_t size)
            {
                if (storage.empty() || storage[0].size() >= size)
                    return;
                for (auto& plane : storage)
                    plane.assign(size, 0.0f);
                Point();
            }

            void Point()
            {
                for (size_t c = 0; c < storage.size(); ++c)
                    pointers[c] = storage[c].data();
            }
        };
    }

    ATimeStretchOperation::ATimeStretchOperation(float timeRatio, float pitchScale)
        : m_fTimeRatio(timeRatio)
        , m_fPitchScale(pitchScale)
        , m_nFrames(-1)
        , m_nSampleRate(44100)
        , m_bCancel(false)
        , m_bCancelled(false)
    {
    }

    ATimeStretchOperation::~ATimeStretchOperation() = default;

    int ATimeStretchOperation::FrameCount() const
    {
        return m_nFrames;
    }

    void ATimeStretchOperation::SetSampleRate(int sampleRate)
    {
        if (sampleRate > 0)
            m_nSampleRate = sampleRate;
    }

    bool ATimeStretchOperation::Cancelled() const
    {
        return m_bCancelled;
    }

    void ATimeStretchOperation::Cancel()
    {
        m_bCancel = true;
    }

    // Static end callback for the progress dialog: `operation` is the pointer Perform passed to
    // ShowProgress, and only a cancelled end sets the flag Perform polls between blocks.
    void ATimeStretchOperation::ProgressEnded(bool cancelled, void* operation, void*)
    {
        if (cancelled && operation != nullptr)
            static_cast<ATimeStretchOperation*>(operation)->Cancel();
    }

    float* ATimeStretchOperation::Perform(float* block, int channels, unsigned long frames)
    {
        // Unsupported channel count: the block comes back untouched, reported as length unchanged
        // and not cancelled.
        if (channels < 1 || channels > kMaxChannels)
        {
            m_nFrames = -1;
            return block;
        }

        Output output;
        output.channels = channels;
        // Initial room: 10000 frames at ratio 2.0 reserve 20000 × 3 / 2 + 100 = 30100 frames.
        output.Reserve(static_cast<size_t>(static_cast<float>(frames) * m_fTimeRatio) * 3 / 2 + 100);

        using RubberBand::RubberBandStretcher;
        // Offline mode requires every input frame to be studied before any is processed, hence the
        // two passes below.
        const RubberBandStretcher::Options options = RubberBandStretcher::OptionProcessOffline
            | RubberBandStretcher::OptionStretchElastic | RubberBandStretcher::OptionTransientsCrisp
            | RubberBandStretcher::OptionPhaseLaminar | RubberBandStretcher::OptionThreadingNever
            | RubberBandStretcher::OptionWindowStandard | RubberBandStretcher::OptionFormantPreserved
            | RubberBandStretcher::OptionPitchHighQuality | RubberBandStretcher::OptionChannelsApart;
        RubberBandStretcher stretcher(static_cast<size_t>(m_nSampleRate), static_cast<size_t>(channels), options,
                                      static_cast<double>(m_fTimeRatio), static_cast<double>(m_fPitchScale));
        stretcher.setExpectedInputDuration(frames);
        stretcher.setMaxProcessSize(kBlockFrames);

        AEngineHost::Current().ShowProgress("Time/pitch change", kMsgTimeStretchProgress,
                                            &ATimeStretchOperation::ProgressEnded, this, nullptr, true);
        // The dialog holds a pointer to this operation: end it on every way out, failures included.
        struct ProgressEnd
        {
            // Runs as Perform returns, whichever path, after the returned block has been chosen.
            ~ProgressEnd() { BroadcastProgress(1.0f); }
        } progressEnd;
        BroadcastProgress(0.0f);

        Planes input(channels, kBlockFrames);
        Planes retrieved(channels, kBlockFrames);
        auto deinterleave = [&](unsigned long position, size_t n) {
            for (size_t k = 0; k < n; ++k)
                for (int c = 0; c < channels; ++c)
                    input.pointers[c][k] = block[(position + k) * channels + c];
        };
        // Retrieve may deliver fewer than r frames; only the count it returns is stored.
        auto collect = [&](int r) {
            retrieved.Grow(static_cast<size_t>(r));
            const size_t got = stretcher.retrieve(retrieved.pointers, static_cast<size_t>(r));
            output.Store(retrieved.pointers, got);
        };

        const float total = frames > 0 ? static_cast<float>(frames) : 1.0f;
        float base = 0.0f;
        float progress = 0.0f;

        // Study pass, progress rising to 0.5. The final flag is set on the last block: for 2.5
        // blocks of input, on the third, half-size one.
        for (unsigned long position = 0; position < frames && !m_bCancel; position += kBlockFrames)
        {
            const size_t n = std::min<unsigned long>(kBlockFrames, frames - position);
            deinterleave(position, n);
            stretcher.study(input.pointers, n, frames - position <= static_cast<unsigned long>(kBlockFrames));
            progress = static_cast<float>(position + n) / total / 2.0f;
            BroadcastProgress(progress);
        }
        base = progress;

        unsigned long handedOver = 0;
        // Process pass over the same blocks, collecting whatever output is ready after each; early
        // blocks can yield none, and progress then stays put.
        for (unsigned long position = 0; position < frames && !m_bCancel; position += kBlockFrames)
        {
            const size_t n = std::min<unsigned long>(kBlockFrames, frames - position);
            handedOver += n;
            deinterleave(position, n);
            stretcher.process(input.pointers, n, frames - position <= static_cast<unsigned long>(kBlockFrames));
            const int r = stretcher.available();
            if (r > 0)
            {
                collect(r);
                progress = static_cast<float>(handedOver) / total / 2.0f + base;
                BroadcastProgress(progress);
            }
        }
        base = progress;

        int idleWaits = 0;
        // idleWaits counts consecutive empty polls only, so each stall may last up to 200 × 10 ms,
        // about 2 s, before draining gives up.
        for (int r = stretcher.available(); r >= 0 && !m_bCancel; r = stretcher.available())
        {
            std::cout << "(completing) available = " << r << std::endl;
            if (r == 0)
            {
                if (++idleWaits > kMaxIdleWaits)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            idleWaits = 0;
            if (static_cast<size_t>(r) > retrieved.storage[0].size())
                std::cout << "New avail " << r << "\n";
            collect(r);
            BroadcastProgress(base);
        }

        // The input was only read, so it goes back unchanged and the new block is discarded.
        if (m_bCancel)
        {
            delete[] output.block;
            m_bCancelled = true;
            m_nFrames = -1;
            return block;
        }

        // Capacity may exceed the produced frames; the extra frames are zeroed. The input is
        // freed, as ASampleOperation requires when a new block is returned.
        m_nFrames = static_cast<int>(output.produced);
        delete[] block;
        return output.block;
    }
}
