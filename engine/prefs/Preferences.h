#pragma once

#include "engine/core/engine/Object.h"
#include "engine/prefs/UIStyle.h"
#include "engine/prefs/WindowProperties.h"

#include <atomic>
#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <vector>

class TiXmlNode;

namespace D2Urod
{
    // The engine's settings: audio driver choice, buffer size, sample rate, metronome,
    // LADSPA search folders, realtime note entry and a set of further settings kept for the
    // preferences file. One instance per process, built on first use: it starts from the
    // built-in values, then overlays the default file of the factory data and then the
    // user's file; a missing file or key leaves what was there. Nothing writes the files; a
    // user's file refused whole (nested past the XML depth limit) is moved aside as ".bad", as
    // the firmware's damaged settings file is, and the note saying so waits for the firmware
    // (takeRecoveryNote).
    //
    // The settings are public members. Those the audio thread reads while other threads
    // write them are atomic.
    class Preferences : public Object
    {
    public:
        enum JackTransportMode
        {
            NO_JACK_TRANSPORT = 0,
            USE_JACK_TRANSPORT = 1
        };

        // The process-wide instance, built (and its files read) on first use.
        static Preferences* getInstance();

        // Reads the files now; tests and the singleton build it this way.
        Preferences();
        ~Preferences() override;

        Preferences(const Preferences&) = delete;
        Preferences& operator=(const Preferences&) = delete;

        // Stores the built-in values.
        void UseDefaultConfiguration();

        // Reads the default file (true) or the user's file (false) over the current values.
        // A missing file changes nothing; a file that does not parse is reported on
        // standard error and whatever part of it was understood is read.
        void loadPreferences(bool bGlobal);
        // The same for the text of a preferences file held in memory; `name` names it in
        // messages. Numbers that become sizes, rates or divisors are range-checked: one
        // outside its range is reported on standard error and the value kept. False when the
        // text is refused whole (elements nested past XmlFile's depth limit, or markup the
        // program does not read): nothing of it is read, and `why` (when given) says why.
        bool readPreferences(const char* data, std::size_t size, const std::string& name, std::string* why = nullptr);
        // What the user is to be told of the files read: a user's file refused whole and kept
        // aside. Empty when there is nothing to tell, and after the first call.
        std::string takeRecoveryNote();
        // The engine never writes its preferences; these do nothing.
        void savePreferences() {}
        void createPreferencesDirectory() {}
        void createDataDirectory() {}

        // "APluginDriver" in plug-in mode, "Auto" otherwise.
        void SetPluginMode(bool pluginMode);

        // The LADSPA folders, in search order.
        std::vector<std::string> getLadspaPath() const { return m_ladspaPathVect; }

        bool getHearNewNotes() const { return m_bHearNewNotes; }
        bool getRecordEvents() const { return m_bRecordEvents; }
        bool getQuantizeEvents() const { return m_bQuantizeEvents; }
        int getPatternEditorGridResolution() const { return m_nPatternEditorGridResolution; }
        bool isPatternEditorUsingTriplets() const { return m_bPatternEditorUsingTriplets; }

        // Replaces the recent songs, each text kept at its first place only.
        void setRecentFiles(const std::vector<std::string>& recentFiles);
        const std::vector<std::string>& getRecentFiles() const { return m_recentFiles; }

        void setMainFormProperties(const WindowProperties& prop) { mainFormProperties = prop; }
        void setMixerProperties(const WindowProperties& prop) { mixerProperties = prop; }
        void setPatternEditorProperties(const WindowProperties& prop) { patternEditorProperties = prop; }
        void setSongEditorProperties(const WindowProperties& prop) { songEditorProperties = prop; }
        void setDrumkitManagerProperties(const WindowProperties& prop) { drumkitManagerProperties = prop; }
        void setAudioEngineInfoProperties(const WindowProperties& prop) { audioEngineInfoProperties = prop; }
        // Index 0 to 4; any other index is ignored.
        void setLadspaProperties(unsigned nFX, const WindowProperties& prop);

        UIStyle* getDefaultUIStyle() const { return m_pDefaultUIStyle; }

        // Path of the user's preferences file.
        const std::string& getUserPreferencesPath() const { return m_sPreferencesFilename; }

        static constexpr int kLadspaWindowCount = 5;
        // Ranges of the numbers read from the files. The buffer size is bounded by what
        // one engine cycle renders (the sampler's fixed buffers).
        static constexpr int kDefaultBufferSize = 512;
        static constexpr int kMinBufferSize = 1;
        static constexpr int kMaxBufferSize = 8192;
        static constexpr int kMinSampleRate = 8000;
        static constexpr int kMaxSampleRate = 192000;
        static constexpr int kMaxGridResolution = 768;

        // Read by the engine and the facade.
        std::string m_sAudioDriver;                 // "Auto", "PortAudio", "APluginDriver", ...
        std::atomic<bool> m_bUseMetronome{false};
        std::atomic<float> m_fMetronomeVolume{0.5f};
        std::atomic<int> m_nBufferSize{512};
        std::atomic<int> m_nSampleRate{44100};

        // Kept for the file; nothing in the program acts on them.
        bool m_bFollowPlayhead = true;
        int m_nMaxNotes = 128;
        std::string m_sOSSDevice;
        std::string m_sMidiDriver;
        std::string m_sMidiPortName;
        int m_nMidiChannelFilter = -1;
        bool m_bMidiNoteOffIgnore = true;
        bool m_bUseMidiTransport = true;
        std::string m_sAlsaAudioDevice;
        std::string m_sJackPortName1;
        std::string m_sJackPortName2;
        JackTransportMode m_nJackTransportMode = USE_JACK_TRANSPORT;
        bool m_bJackConnectDefaults = true;
        bool m_bRestoreLastSong = true;
        std::string m_lastSongFilename;
        bool m_bHearNewNotes = true;
        bool m_bQuantizeEvents = true;
        bool m_bRecordEvents = false;
        std::string m_sLastNews;

        std::string m_sQTStyle;
        std::string applicationFontFamily;
        int applicationFontPointSize = 0;
        std::string mixerFontFamily;
        int mixerFontPointSize = 0;
        float mixerFalloffSpeed = 1.1f;
        int m_nPatternEditorGridResolution = 0;
        bool m_bPatternEditorUsingTriplets = false;
        bool m_bShowInstrumentPeaks = false;
        bool m_bIsFXTabVisible = false;
        int m_nPatternEditorGridHeight = 0;
        int m_nPatternEditorGridWidth = 0;

        WindowProperties mainFormProperties;
        WindowProperties mixerProperties;
        WindowProperties patternEditorProperties;
        WindowProperties songEditorProperties;
        WindowProperties drumkitManagerProperties;
        WindowProperties audioEngineInfoProperties;
        WindowProperties m_ladspaProperties[kLadspaWindowCount];

    private:
        static void BuildLadspaPath(std::vector<std::string>& folders);

        // A window record: `prop` with the fields of the child `windowName` of `parent`
        // applied when that child exists.
        WindowProperties readWindowProperties(const TiXmlNode* parent, const std::string& windowName, WindowProperties prop);
        void writeWindowProperties(TiXmlNode* parent, const std::string& windowName, const WindowProperties& prop);
        void readUIStyle(const TiXmlNode* node);
        void writeUIStyle(TiXmlNode* parent);

        static std::atomic<Preferences*> instance;

        std::string m_sPreferencesFilename;
        std::mutex m_noteMutex;
        std::string m_sRecoveryNote;
        std::vector<std::string> m_recentFiles;
        std::vector<std::string> m_ladspaPathVect;
        UIStyle* m_pDefaultUIStyle = nullptr;
    };
}
