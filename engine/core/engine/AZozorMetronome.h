#pragma once

#include "engine/core/engine/AVozozuzuClock.h"

#include <atomic>

namespace D2Urod
{
    // The engine's own tick clock. Asked once for every sequencer tick after tick 0 while
    // the transport plays, it says whether the tick begins a beat (and which) or lies on
    // a division of the quarter note. It counts the ticks since the last seek, holds a
    // count-in during which that count stands still, and applies meter and resolution
    // changes at the start of a bar.
    //
    // Its values are single atomic words: the audio thread advances the clock while the
    // facade starts, stops and seeks it from other threads.
    class AZozorMetronome : public AVozozuzuClock
    {
    public:
        AZozorMetronome(int beatsPerMeasure, int meterDenominator);
        ~AZozorMetronome() override;

        void Start(bool allowVariableMeter) override;
        bool AllowVariableMeter() override { return m_bAllowVariableMeter; }
        void Stop() override { m_bRunning = false; }
        BeatType HandleTick() override;
        // The next HandleTick handles tick `tick`.
        void Seek(int tick) override;
        // Accepted while stopped, or while running with variable meter allowed.
        void SetBeatsPerMeasure(int beats) override;
        int GetBeatsPerMeasure() override { return m_nRequestedBeatsPerMeasure; }
        void SetMeterDenominator(int denominator) override;
        int GetMeterDenominator() override { return m_nRequestedMeterDenominator; }
        int GetTicksPerBeat() override { return m_nTicksPerBeat; }
        void SetPpq(int ppq) override;
        int GetPpq() override { return m_nPpq; }
        // -1 while more than one count-in tick remains, 0 on the last one; otherwise the
        // tick count (never negative).
        int GetMetronomeTick() override;
        void SetPreRoll(int bars) override;
        void StartBarInMeter(int beats, int denominator, int tick) override;

        bool IsRunning() const { return m_bRunning; }
        int GetBeat() const { return m_nBeat; }

    private:
        void RecalculateMeter();
        void RecalculatePosition();

        std::atomic<int> m_nBeatsPerMeasure;
        std::atomic<int> m_nMeterDenominator;
        std::atomic<int> m_nTicksPerBeat{0};
        std::atomic<int> m_nRequestedBeatsPerMeasure;
        std::atomic<int> m_nRequestedMeterDenominator;
        std::atomic<bool> m_bRunning{false};
        std::atomic<int> m_nSeekPosition{0};
        std::atomic<int> m_nBeat{1};
        std::atomic<int> m_nTicksToNextBeat{0};
        std::atomic<int> m_nPreRollTicks{0};
        std::atomic<int> m_nMetronomeTick{0};
        std::atomic<bool> m_bAllowVariableMeter{false};
        std::atomic<int> m_nPpq{96};
        std::atomic<bool> m_bMeterChanged{true};
    };
}
