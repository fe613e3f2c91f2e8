#pragma once

namespace TestSupport
{
    // Counts, in a test program that compiles PortAudioCalls.cpp in, the program's calls
    // into PortAudio that open and close something on the machine: the library's sessions
    // (the outermost Pa_Initialize and the Pa_Terminate that ends it; under JACK each is a
    // client of the server) and the streams. Every call still reaches PortAudio.
    struct PortAudioCalls
    {
        int sessionsOpened = 0;
        int sessionsClosed = 0;
        int streamsOpened = 0;
        int streamsClosed = 0;

        // The counts since the program started.
        static PortAudioCalls Now();
        PortAudioCalls Since(const PortAudioCalls& before) const;
    };
}
