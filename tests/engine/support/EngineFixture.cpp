/*
 * Helpers for engine tests that render the engine from the test thread. A global gtest environment
 * wraps the whole program run in one TempHome. TakeRawEvents drains the engine's event queue, and
 * TakeEvents turns each event into a PostedEvent with its integer payload. HostDrivenEngine::SetUp
 * sets the preferences before it obtains the Vozozuzu singleton, then discards the events posted
 * while starting. GiveSong and Play each render one block through Drive, which hands the engine
 * null inputs and the fixture's fLeft and fRight buffers; TearDown deletes the singleton so each
 * test gets a fresh engine.
 */
#include "EngineFixture.h"

#include "TempHome.h"

#include "engine/core/engine/AGlobals.h"
#include "engine/core/realtime/ARtIntMessage.h"
#include "engine/drivers/AudioOutput.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/model/Song.h"
#include "engine/prefs/Preferences.h"
#include "base/messages/AIntMessage.h"

#include <algorithm>
#include <memory>
#include <ostream>

namespace EngineTest
{
namespace
{
    // The whole test program runs in a home of its own, holding the ALSA null devices, so
    // PortAudio lists silent devices and nothing touches the real home.
    class EngineEnvironment : public ::testing::Environment
    {
    public:
        // The TempHome exists from before the first test until after the last one; resetting it in
        // TearDown destroys it before the program exits.
        void SetUp() override { fHome = std::make_unique<TestSupport::TempHome>(); }
        void TearDown() override { fHome.reset(); }

    private:
        std::unique_ptr<TestSupport::TempHome> fHome;
    };

    ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);
}

std::ostream& operator<<(std::ostream& stream, const PostedEvent& event)
{
    // Prints as "{type, value}" so gtest failure messages show both fields; an event without an
    // integer payload prints its value as -9999.
    return stream << "{" << event.type << ", " << event.value << "}";
}

void UseDriver(const std::string& driver)
{
    D2Urod::Preferences* preferences = D2Urod::Preferences::getInstance();
    preferences->m_sAudioDriver = driver;
    preferences->m_nBufferSize = 512;
    preferences->m_nSampleRate = 44100;
    preferences->m_bUseMetronome = false;
}

std::vector<D2Urod::Event> TakeRawEvents()
{
    std::vector<D2Urod::Event> events;
    D2Urod::EventQueue* queue = D2Urod::EventQueue::get_instance();
    // Pops until the queue hands back an event of type kEventNone, which ends the loop; an empty
    // queue gives an empty vector.
    for (D2Urod::Event event = queue->pop_event(); event.type != D2Urod::kEventNone; event = queue->pop_event())
        events.push_back(event);
    return events;
}

std::vector<PostedEvent> TakeEvents()
{
    std::vector<PostedEvent> events;
    for (const D2Urod::Event& event : TakeRawEvents())
    {
        AIntMessage value;
        // GetMessage fills value only when the payload holds an integer message; otherwise the
        // event gets kNoValue. For example, an event whose payload carries 3 becomes {type, 3}.
        events.push_back({event.type, event.message.GetMessage(value) ? static_cast<int>(value.IntValue()) : kNoValue});
    }
    return events;
}

std::vector<PostedEvent> TakeEventsButOverruns()
{
    std::vector<PostedEvent> events = TakeEvents();
    // Erase-remove keeps the remaining events in the order they were posted.
    events.erase(std::remove_if(events.begin(), events.end(),
                                [](const PostedEvent& event) { return event.type == D2Urod::kEventProcessOverrun; }),
                 events.end());
    return events;
}

std::unique_ptr<D2Urod::Song> NewSong(int resolution, float bpm)
{
    std::unique_ptr<D2Urod::Song> song(new D2Urod::Song("", "", bpm, 0.0f));
    // The resolution is set after construction, since the constructor call here takes only the
    // tempo.
    song->m_nResolution = resolution;
    return song;
}

void HostDrivenEngine::SetUp()
{
    UseDriver("APluginDriver");
    fEngine = D2Urod::Vozozuzu::get_instance();
    // Throws away the events the engine posted while starting, so each test sees only the events
    // its own steps cause.
    TakeEvents();
}

void HostDrivenEngine::TearDown()
{
    // The fEngine pointer is cleared after deletion so it cannot be used once the instance is
    // gone.
    D2Urod::Vozozuzu::delete_instance();
    fEngine = nullptr;
}

D2Urod::AGlobals* HostDrivenEngine::Globals() const
{
    return fEngine->GetGlobals();
}

D2Urod::AudioOutput* HostDrivenEngine::Output() const
{
    return fEngine->getAudioOutput();
}

D2Urod::Song* HostDrivenEngine::GiveSong(int resolution, float bpm)
{
    std::unique_ptr<D2Urod::Song> song = NewSong(resolution, bpm);
    // The raw pointer is taken before the move, because the unique_ptr is empty afterwards; from
    // here on the engine owns the song.
    D2Urod::Song* given = song.get();
    fEngine->setSong(std::move(song));
    Drive();
    return given;
}

void HostDrivenEngine::Play()
{
    fEngine->sequencer_play();
    Drive();
}

void HostDrivenEngine::Drive(unsigned frames)
{
    // Frames must not exceed kMaxFrames (8192), the size of each channel buffer.
    float* outputs[2] = {fLeft, fRight};
    fEngine->PluginDrive(nullptr, outputs, frames);
}
}
