/*
 * Gives the pattern tests helpers for watching broadcasts and for building and reading track
 * notes. MessageLog subscribes itself to the chosen message ids when built, turns each received
 * message into a text line, and Take hands back the lines gathered so far. Entry builds one stored
 * note entry from a pitch and its on and off ticks. AddNote instead adds a separate on and off
 * event to a track. Notes reads a track's entries back as text so tests can compare them.
 */
#pragma once

#include "base/messages/ABroadcaster.h"
#include "base/messages/AEnvelope.h"
#include "base/messages/AFloatMessage.h"
#include "base/messages/AIntMessage.h"
#include "base/messages/AListener.h"
#include "base/messages/ATrackParamMessage.h"
#include "firmware/modes/model/pattern/APattern.h"

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace PatternTest
{
    // Records the broadcasts of the given ids as "<id>:<value>" ("<id>:<param>/<track>/<value>"
    // for track parameters, "<id>" for empty payloads).
    class MessageLog : public AListener
    {
    public:
        explicit MessageLog(std::initializer_list<BroadcastMessageId> ids)
        {
            for (BroadcastMessageId id : ids)
                ABroadcaster::AddListenerForMessage(id, this);
        }
        ~MessageLog() override { ABroadcaster::RemoveListener(this); }

        void ListenerMessage(const MessageInfo& info) override
        {
            std::ostringstream text;
            text << static_cast<int>(info.fId);
            AIntMessage integer;
            AFloatMessage real;
            ATrackParamMessage param;
            // Payload types are tried in this order and only the first that succeeds is written;
            // if none succeeds, the line is the id alone.
            if (info.fEnvelope.GetMessage(param))
                text << ":" << param.BaseParamId() << "/" << param.TrackIndex() << "/" << param.Value();
            else if (info.fEnvelope.GetMessage(integer))
                text << ":" << integer.IntValue();
            else if (info.fEnvelope.GetMessage(real))
                text << ":" << real.FloatValue();
            fLog.push_back(text.str());
        }

        std::vector<std::string> Take()
        {
            std::vector<std::string> taken;
            // Swapping returns the recorded lines and leaves the log empty, so each call yields
            // only what arrived since the previous call.
            taken.swap(fLog);
            return taken;
        }

    private:
        std::vector<std::string> fLog;
    };

    // A note-on with its note-off, as a track stores it after quantizing.
    inline ATrack::ANoteEntry Entry(uint32_t note, int32_t on, int32_t off, float velocity = 0.8f,
                                    int32_t duration = ANoteEvent::kNoDuration)
    {
        ANoteEvent event(note, velocity, on, -1, 0, duration);
        // The off tick is passed for both of the entry's off-tick arguments.
        return ATrack::ANoteEntry(event, off, off);
    }

    // Adds a whole note without quantizing.
    inline void AddNote(ATrack& track, uint32_t note, int32_t on, int32_t off, float velocity = 0.8f)
    {
        ANoteEvent noteOn(note, velocity, on, -1, 0, ANoteEvent::kNoDuration);
        // A zero-velocity event at the off tick serves as the note-off.
        ANoteEvent noteOff(note, 0.0f, off, -1, 0, ANoteEvent::kNoDuration);
        track.AddNoteEvent(noteOn, false);
        track.AddNoteEvent(noteOff, false);
    }

    // "note@on-off" for every stored entry, in stored order.
    inline std::vector<std::string> Notes(const ATrack& track)
    {
        std::vector<std::string> notes;
        // For example, note 36 played at tick 0 with its off quantized to tick 10 reads "36@0-10".
        for (auto it = track.StartNoteEvent(); it != track.EndNoteEvent(); ++it)
            notes.push_back(std::to_string(it->fOn.fNote) + "@" + std::to_string(it->fOn.PlayTick()) + "-" +
                            std::to_string(it->fQuantizedOffTick));
        return notes;
    }
}
