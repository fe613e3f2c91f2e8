#pragma once

#include "engine/core/engine/EventQueue.h"

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

namespace D2Urod
{
    class AGlobals;
    class AudioOutput;
    class Song;
    class Vozozuzu;
}

namespace EngineTest
{
    // One engine event as a test sees it: its code and, for integer payloads, the value.
    struct PostedEvent
    {
        int type;
        int value;
        bool operator==(const PostedEvent& other) const { return type == other.type && value == other.value; }
    };
    std::ostream& operator<<(std::ostream& stream, const PostedEvent& event);

    // Value of events whose payload carries no integer.
    constexpr int kNoValue = -9999;

    // Sets the engine preferences a test relies on: the driver kind, 512 frames, 44100 Hz
    // and no metronome click.
    void UseDriver(const std::string& driver);

    // Takes every waiting engine event.
    std::vector<PostedEvent> TakeEvents();
    // The same less overrun reports, which a device running in real time may give.
    std::vector<PostedEvent> TakeEventsButOverruns();
    std::vector<D2Urod::Event> TakeRawEvents();

    // A new song of the given resolution and tempo, for the engine to take over.
    std::unique_ptr<D2Urod::Song> NewSong(int resolution = 96, float bpm = 120.0f);

    // An engine on the plug-in host driver, rendered block by block from the test.
    class HostDrivenEngine : public ::testing::Test
    {
    protected:
        void SetUp() override;
        void TearDown() override;

        D2Urod::Vozozuzu* Engine() const { return fEngine; }
        D2Urod::AGlobals* Globals() const;
        D2Urod::AudioOutput* Output() const;

        // Gives the engine a song and renders one block so the state settles; the song
        // stays the engine's.
        D2Urod::Song* GiveSong(int resolution = 96, float bpm = 120.0f);
        // Starts the transport and renders one block, which makes the engine play.
        void Play();
        // Renders one host block of `frames` frames into fLeft and fRight.
        void Drive(unsigned frames = 512);

        static constexpr unsigned kMaxFrames = 8192;
        float fLeft[kMaxFrames] = {};
        float fRight[kMaxFrames] = {};

    private:
        D2Urod::Vozozuzu* fEngine = nullptr;
    };
}
