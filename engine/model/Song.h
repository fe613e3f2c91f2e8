#pragma once

#include "engine/core/engine/Object.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace D2Urod
{
    class InstrumentList;
    class PatternList;

    // The engine's song: tempo, resolution, levels, its patterns, the pattern sequence (one
    // pattern list per song position), its instruments and playback options. The engine
    // always holds one, the empty placeholder song of the facade.
    //
    // The song owns its pattern list (and so its patterns), the sequence vector with each
    // list in it (views naming patterns of the pattern list) and its instrument list. The
    // pointer setters take the new object over and free nothing.
    //
    // The engine sets and removes its song under the engine lock and reads it on the audio
    // thread; tempo and resolution, which the audio thread also writes, are atomic.
    class Song : public Object
    {
    public:
        enum SongMode
        {
            PATTERN_MODE = 0,
            SONG_MODE = 1
        };

        Song(const std::string& name, const std::string& author, float bpm, float volume);
        Song(const Song&) = delete;
        Song& operator=(const Song&) = delete;
        ~Song() override;

        // A song read from an engine song file (the caller owns it), or null.
        static Song* load(const std::string& filename);
        // The song file "DefaultSong.d2song" of the engine's data folder.
        static Song* get_empty_song();
        // The engine writes no song files: does nothing.
        void save(const std::string& filename);

        // Public fields the engine reads and writes directly.
        std::atomic<bool> m_bIsMuted{false};   // every note renders silent while set
        std::atomic<int> m_nResolution{7};     // ticks per quarter note (the engine sets its own)
        std::atomic<float> m_fBPM;             // tempo in beats per minute
        std::atomic<bool> m_bIsModified{false};   // set when a realtime note is recorded

        const std::string& get_name() const { return m_sName; }
        const std::string& get_author() const { return m_sAuthor; }
        float get_volume() const { return m_fVolume; }
        float get_metronome_volume() const { return m_fMetronomeVolume; }
        void set_metronome_volume(float volume) { m_fMetronomeVolume = volume; }
        const std::string& get_notes() const { return m_sNotes; }
        void set_notes(const std::string& notes) { m_sNotes = notes; }

        PatternList* get_pattern_list() const { return m_pPatternList.get(); }
        void set_pattern_list(PatternList* list);
        std::vector<PatternList*>* get_pattern_group_vector() const { return m_pPatternSequence.get(); }
        void set_pattern_group_vector(std::vector<PatternList*>* sequence);
        InstrumentList* get_instrument_list() const { return m_pInstrumentList.get(); }
        void set_instrument_list(InstrumentList* list);

        std::string get_filename() const { return m_sFilename; }
        void set_filename(const std::string& filename) { m_sFilename = filename; }
        bool is_loop_enabled() const { return m_bIsLoopEnabled; }
        void set_loop_enabled(bool enabled) { m_bIsLoopEnabled = enabled; }
        float get_humanize_time_value() const { return m_fHumanizeTimeValue; }
        void set_humanize_time_value(float value) { m_fHumanizeTimeValue = value; }
        float get_humanize_velocity_value() const { return m_fHumanizeVelocityValue; }
        void set_humanize_velocity_value(float value) { m_fHumanizeVelocityValue = value; }
        float get_swing_factor() const { return m_fSwingFactor; }
        // Clamped to 0 .. 1.
        void set_swing_factor(float factor);
        SongMode get_mode() const { return m_songMode; }
        void set_mode(SongMode mode) { m_songMode = mode; }

    private:
        std::string m_sName;
        std::string m_sAuthor;
        float m_fVolume;
        float m_fMetronomeVolume = 0.5f;
        std::string m_sNotes = "Song info";
        // A replaced object is left to whoever replaced it (release, not delete).
        std::unique_ptr<PatternList> m_pPatternList;
        std::unique_ptr<std::vector<PatternList*>> m_pPatternSequence;
        std::unique_ptr<InstrumentList> m_pInstrumentList;
        std::string m_sFilename;
        bool m_bIsLoopEnabled = false;
        float m_fHumanizeTimeValue = 0.0f;
        float m_fHumanizeVelocityValue = 0.0f;
        float m_fSwingFactor = 0.0f;
        SongMode m_songMode = PATTERN_MODE;
    };
}
