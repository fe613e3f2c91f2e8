// Stands in front of PortAudio's open and close calls: a definition in the test program
// comes before the shared library's, and passes each call on to it.

#include "PortAudioCalls.h"

#include <portaudio.h>

#include <dlfcn.h>

#include <atomic>

namespace
{
    // Nesting depth of successful Pa_Initialize calls not yet ended; a session is counted when the
    // depth rises from 0 and when it falls back to 0, so Initialize, Initialize, Terminate,
    // Terminate counts one session opened and one closed.
    std::atomic<int> gDepth{0};
    std::atomic<int> gSessionsOpened{0};
    std::atomic<int> gSessionsClosed{0};
    std::atomic<int> gStreamsOpened{0};
    std::atomic<int> gStreamsClosed{0};

    template <class Function>
    Function Real(const char* name)
    {
        // RTLD_NEXT finds the next definition of the name after this object in the lookup order,
        // here the PortAudio library's, so the call reaches it rather than coming back into the
        // functions below.
        return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
    }
}

namespace TestSupport
{
PortAudioCalls PortAudioCalls::Now()
{
    PortAudioCalls calls;
    calls.sessionsOpened = gSessionsOpened.load();
    calls.sessionsClosed = gSessionsClosed.load();
    calls.streamsOpened = gStreamsOpened.load();
    calls.streamsClosed = gStreamsClosed.load();
    return calls;
}

// A field-by-field difference: with 2 streams opened before and 5 now, streamsOpened is 3.
PortAudioCalls PortAudioCalls::Since(const PortAudioCalls& before) const
{
    PortAudioCalls calls;
    calls.sessionsOpened = sessionsOpened - before.sessionsOpened;
    calls.sessionsClosed = sessionsClosed - before.sessionsClosed;
    calls.streamsOpened = streamsOpened - before.streamsOpened;
    calls.streamsClosed = streamsClosed - before.streamsClosed;
    return calls;
}
}

extern "C" PaError Pa_Initialize(void)
{
    // Looked up once, on the first call, and kept for the later ones.
    static const auto real = Real<PaError (*)(void)>("Pa_Initialize");
    const PaError result = real();
    if (result == paNoError && gDepth.fetch_add(1) == 0)
        ++gSessionsOpened;
    return result;
}

extern "C" PaError Pa_Terminate(void)
{
    static const auto real = Real<PaError (*)(void)>("Pa_Terminate");
    const PaError result = real();
    // Without the depth check a Terminate with no matching Initialize would take the depth to -1,
    // and the next Initialize would then find -1, not 0, and count no session.
    if (result == paNoError && gDepth.load() > 0 && gDepth.fetch_sub(1) == 1)
        ++gSessionsClosed;
    return result;
}

extern "C" PaError Pa_OpenStream(PaStream** stream, const PaStreamParameters* input, const PaStreamParameters* output,
                                 double rate, unsigned long frames, PaStreamFlags flags, PaStreamCallback* callback,
                                 void* data)
{
    static const auto real = Real<PaError (*)(PaStream**, const PaStreamParameters*, const PaStreamParameters*, double,
                                              unsigned long, PaStreamFlags, PaStreamCallback*, void*)>("Pa_OpenStream");
    const PaError result = real(stream, input, output, rate, frames, flags, callback, data);
    // Only opens that succeed are counted, so failed attempts never show in streamsOpened.
    if (result == paNoError)
        ++gStreamsOpened;
    return result;
}

extern "C" PaError Pa_CloseStream(PaStream* stream)
{
    static const auto real = Real<PaError (*)(PaStream*)>("Pa_CloseStream");
    const PaError result = real(stream);
    if (result == paNoError)
        ++gStreamsClosed;
    return result;
}
