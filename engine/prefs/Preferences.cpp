/*
 * Builds the process-wide settings object and overlays XML preferences text onto it: built-in
 * values first, then the factory default file, then the user's file, each source changing only the
 * keys it holds. loadPreferences reads the bytes and passes them to readPreferences, which parses
 * with TinyXML and walks fixed element names through the Read helpers, where an absent key keeps
 * the current value and a range-checked number out of range is reported and kept. UI style colours
 * go through name tables paired by index with UIStyle members. A user file refused whole is moved
 * aside, leaving a mutex-guarded note for takeRecoveryNote.
 */
#include "engine/prefs/Preferences.h"

#include "base/xml/LocalFileMng.h"
#include "base/xml/XmlFile.h"
#include "platform/FileTransfer.h"
#include "platform/PlatformPaths.h"

#include <tinyxml.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <mutex>

namespace D2Urod
{
namespace
{
    // Serialises creation in getInstance; it is held only on the slow path, while the first
    // instance is built and its files are read.
    std::mutex sInstanceMutex;

    // Root element a preferences file must carry; a parsed file without it is accepted and changes
    // nothing.
    const char* const kRootName = "vozozuzu_preferences";
    // Appended after the LADSPA_PATH folders, and only when that variable is set.
    const char* const kLocalLadspaFolder = "/usr/local/lib/ladspa";

    // Keeps first-seen order: a folder already present is skipped, so {"a","b"} plus "a" stays
    // {"a","b"}.
    void AppendOnce(std::vector<std::string>& folders, const std::string& folder)
    {
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }

    // Every value keeps what it held when its element is absent or empty.
    void ReadString(const TiXmlNode* node, const char* name, std::string& value)
    {
        value = LocalFileMng::readXmlString(node, name, value);
    }

    void ReadBool(const TiXmlNode* node, const char* name, bool& value)
    {
        value = LocalFileMng::readXmlBool(node, name, value);
    }

    void ReadBool(const TiXmlNode* node, const char* name, std::atomic<bool>& value)
    {
        // The member's current value is loaded as the fallback, then the result is stored back.
        value = LocalFileMng::readXmlBool(node, name, value.load());
    }

    void ReadInt(const TiXmlNode* node, const char* name, int& value)
    {
        value = LocalFileMng::readXmlInt(node, name, value);
    }

    void ReadFloat(const TiXmlNode* node, const char* name, float& value)
    {
        value = LocalFileMng::readXmlFloat(node, name, value);
    }

    // Integers that become sizes, rates or divisors: a value outside lo .. hi is reported
    // and the member keeps its value.
    template <typename Value>
    void ReadIntInRange(const TiXmlNode* node, const char* name, Value& value, int lo, int hi, const std::string& file)
    {
        // The template lets atomic<int> members pass through plain int reads; an absent element
        // yields `current`, which is then stored back. Example: buffer_size 0 against 1 .. 8192 is
        // reported and 512 stays.
        const int current = value;
        const int read = LocalFileMng::readXmlInt(node, name, current);
        if (read >= lo && read <= hi)
        {
            value = read;
            return;
        }
        std::cerr << "Preferences: " << file << ": " << name << " " << read << " is outside " << lo << " to " << hi
                  << "; keeping " << current << "." << std::endl;
    }

    // A float that must be a finite number within lo .. hi; otherwise reported and kept.
    void ReadFloatInRange(const TiXmlNode* node, const char* name, std::atomic<float>& value, float lo, float hi,
                          const std::string& file)
    {
        const float read = LocalFileMng::readXmlFloat(node, name, value.load());
        // isfinite rejects NaN and infinities before the range test; metronome_volume 1.5 is
        // reported and 0.5 is kept.
        if (std::isfinite(read) && read >= lo && read <= hi)
        {
            value = read;
            return;
        }
        std::cerr << "Preferences: " << file << ": " << name << " " << read << " is outside " << lo << " to " << hi
                  << "; keeping " << value.load() << "." << std::endl;
    }

    void ReadColor(const TiXmlNode* node, const char* name, D2RGBColor& color)
    {
        // The current colour is written as text to serve as the fallback, so an absent element
        // parses back to the same three numbers.
        color = D2RGBColor(LocalFileMng::readXmlString(node, name, color.toStringFmt()));
    }

    // Element names in the same order as the member pointers in SongEditorColor; index i of one
    // list must match index i of the other, for reading and writing alike.
    const char* const kSongEditorColors[] = {"backgroundColor", "alternateRowColor", "selectedRowColor",
                                             "lineColor", "textColor", "pattern1Color"};
    // The same pairing for PatternEditorColor: eleven names and eleven members in one order.
    const char* const kPatternEditorColors[] = {"backgroundColor", "alternateRowColor", "selectedRowColor",
                                                "textColor", "noteColor", "lineColor", "line1Color",
                                                "line2Color", "line3Color", "line4Color", "line5Color"};
    const int kSongEditorColorCount = static_cast<int>(std::size(kSongEditorColors));
    const int kPatternEditorColorCount = static_cast<int>(std::size(kPatternEditorColors));

    // `index` must be below kSongEditorColorCount; the pointer table is rebuilt from the given
    // style on each call.
    D2RGBColor* SongEditorColor(UIStyle& style, int index)
    {
        D2RGBColor* colors[] = {&style.m_songEditor_backgroundColor, &style.m_songEditor_alternateRowColor,
                                &style.m_songEditor_selectedRowColor, &style.m_songEditor_lineColor,
                                &style.m_songEditor_textColor, &style.m_songEditor_pattern1Color};
        return colors[index];
    }

    D2RGBColor* PatternEditorColor(UIStyle& style, int index)
    {
        D2RGBColor* colors[] = {&style.m_patternEditor_backgroundColor, &style.m_patternEditor_alternateRowColor,
                                &style.m_patternEditor_selectedRowColor, &style.m_patternEditor_textColor,
                                &style.m_patternEditor_noteColor, &style.m_patternEditor_lineColor,
                                &style.m_patternEditor_line1Color, &style.m_patternEditor_line2Color,
                                &style.m_patternEditor_line3Color, &style.m_patternEditor_line4Color,
                                &style.m_patternEditor_line5Color};
        return colors[index];
    }
}

std::atomic<Preferences*> Preferences::instance{nullptr};

// Double-checked creation: the acquire load serves every call after the first without locking; the
// second load under the lock keeps two racing first callers from each building an instance, and
// the release store publishes a fully built object to later acquire loads.
Preferences* Preferences::getInstance()
{
    Preferences* current = instance.load(std::memory_order_acquire);
    if (current != nullptr)
        return current;
    std::lock_guard<std::mutex> lock(sInstanceMutex);
    current = instance.load(std::memory_order_acquire);
    if (current == nullptr)
    {
        current = new Preferences();
        instance.store(current, std::memory_order_release);
    }
    return current;
}

// The UI style must exist before loading, because readUIStyle writes into it. Defaults come first,
// then the factory file, then the user's file, so the user's values win key by key.
Preferences::Preferences()
{
    BuildLadspaPath(m_ladspaPathVect);
    m_pDefaultUIStyle = new UIStyle();
    m_sPreferencesFilename = Platform::EngineUserPreferencesPath();
    UseDefaultConfiguration();
    loadPreferences(true);
    loadPreferences(false);
}

// compare_exchange clears the static pointer only when it points here, so destroying a separately
// built instance leaves the process-wide one registered.
Preferences::~Preferences()
{
    savePreferences();
    Preferences* self = this;
    instance.compare_exchange_strong(self, nullptr);
    delete m_pDefaultUIStyle;
}

// With LADSPA_PATH set, the order is its folders, then the first default folder, then
// kLocalLadspaFolder; without it, the platform defaults in their order. AppendOnce drops repeats,
// and entries already in `folders` stay in front.
void Preferences::BuildLadspaPath(std::vector<std::string>& folders)
{
    const std::vector<std::string> defaults = Platform::DefaultLadspaFolders();
    if (std::getenv("LADSPA_PATH") != nullptr)
    {
        // Empty entries never stand for the working folder: they are left out.
        for (const auto& folder : Platform::LadspaPathFolders())
            AppendOnce(folders, folder);
        // The program's own plug-ins stay reachable.
        if (!defaults.empty())
            AppendOnce(folders, defaults.front());
        AppendOnce(folders, kLocalLadspaFolder);
    }
    else
    {
        std::cout << Platform::ProgramFolder() << std::endl;
        for (const auto& folder : defaults)
            AppendOnce(folders, folder);
    }
}

// Sets only the members listed; the rest keep their current values, which at construction are
// their in-class initial values.
void Preferences::UseDefaultConfiguration()
{
    m_sAudioDriver = "APluginDriver";
    m_bUseMetronome = false;
    m_fMetronomeVolume = 0.5f;
    m_nMaxNotes = 128;
    m_nBufferSize = 512;
    m_nSampleRate = 44100;
    m_sOSSDevice = "/dev/dsp";
    m_sMidiDriver = "ALSA";
    m_sMidiPortName = "None";
    m_nMidiChannelFilter = -1;
    m_bMidiNoteOffIgnore = true;
    m_sAlsaAudioDevice = "hw:0";
    m_sJackPortName1 = "alsa_pcm:playback_1";
    m_sJackPortName2 = "alsa_pcm:playback_2";
    m_nJackTransportMode = USE_JACK_TRANSPORT;
    m_bJackConnectDefaults = true;
    m_bRestoreLastSong = true;
    m_bHearNewNotes = true;
    m_bQuantizeEvents = true;
    m_bRecordEvents = false;
    m_sLastNews = "-";
}

void Preferences::SetPluginMode(bool pluginMode)
{
    // Any driver text held before, such as one read from a file, is replaced.
    m_sAudioDriver = pluginMode ? "APluginDriver" : "Auto";
}

void Preferences::setRecentFiles(const std::vector<std::string>& recentFiles)
{
    // Example: {"a","b","a"} becomes {"a","b"}; the list is built aside and then assigned.
    std::vector<std::string> files;
    for (const auto& file : recentFiles)
        AppendOnce(files, file);
    m_recentFiles = files;
}

void Preferences::setLadspaProperties(unsigned nFX, const WindowProperties& prop)
{
    // Indices 0 .. 4 reach the array; any other index is dropped without a message.
    if (nFX < static_cast<unsigned>(kLadspaWindowCount))
        m_ladspaProperties[nFX] = prop;
}

void Preferences::loadPreferences(bool bGlobal)
{
    // True reads the factory default path from the platform; false reads the user path fixed at
    // construction.
    const std::string path = bGlobal ? Platform::EngineDefaultPreferencesPath() : m_sPreferencesFilename;

    std::string data;
    std::string error;
    if (!XmlFile::ReadBytes(path, data, error))
    {
        // A missing file leaves nothing to overlay: the values so far stay. One that is
        // there and cannot be read is worth a line.
        if (::access(path.c_str(), F_OK) == 0)
            std::cerr << "Preferences: " << error << "; keeping the values so far." << std::endl;
        return;
    }
    std::string why;
    // True also covers files only partly understood; only a whole refusal goes on to the report
    // below.
    if (readPreferences(data.data(), data.size(), path, &why))
        return;
    // Refused whole: the user's file is kept aside so that it is told once; the factory's own
    // file is never moved.
    std::string note = "The engine preferences file could not be read (" + why + "). ";
    if (bGlobal)
    {
        std::cerr << "Preferences: " << note << "Its values are not used." << std::endl;
        return;
    }
    // An empty result means the file could not be kept aside; the message then says only that its
    // values are unused.
    const std::string backup = Platform::KeepAsBad(path);
    // When the kept name has no '/', rfind gives npos and npos + 1 wraps to 0, so the whole name
    // is shown.
    const std::string::size_type slash = backup.rfind('/');
    note += backup.empty() ? std::string("Its values are not used.")
                           : "It was kept as " + backup.substr(slash + 1) + "; the default preferences are used.";
    std::cerr << "Preferences: " << note << std::endl;
    // Stored under m_noteMutex, which takeRecoveryNote also takes; a later refusal overwrites a
    // note not yet taken.
    std::lock_guard<std::mutex> lock(m_noteMutex);
    m_sRecoveryNote = note;
}

std::string Preferences::takeRecoveryNote()
{
    std::lock_guard<std::mutex> lock(m_noteMutex);
    std::string note;
    // swap hands the text out and leaves the member empty, so a second call returns empty until
    // another refusal.
    note.swap(m_sRecoveryNote);
    return note;
}

bool Preferences::readPreferences(const char* data, std::size_t size, const std::string& name, std::string* why)
{
    TiXmlDocument document;
    std::string error;
    if (!XmlFile::Parse(data, size, document, error))
    {
        // A TinyXML error does not stop the read: the walk below goes on over whatever nodes the
        // document holds.
        if (document.Error())
        {
            std::cerr << "Preferences: " << name << " is not well-formed (" << error
                      << "); reading what could be understood." << std::endl;
        }
        else
        {
            // The parse failed without a TinyXML error: the text is refused whole only when its
            // markup is unsafe or nested deeper than kMaxDepth; otherwise reading goes on.
            const std::size_t depth = XmlFile::NestingDepth(data, size);
            if (depth == XmlFile::kUnsafeMarkup || depth > XmlFile::kMaxDepth)
            {
                if (why != nullptr)
                    *why = error;
                return false;
            }
        }
    }

    // No root element: the result is true and nothing changes.
    const TiXmlElement* root = document.FirstChildElement(kRootName);
    if (root == nullptr)
        return true;

    ReadBool(root, "restoreLastSong", m_bRestoreLastSong);
    ReadBool(root, "hearNewNotes", m_bHearNewNotes);
    ReadBool(root, "recordEvents", m_bRecordEvents);
    ReadBool(root, "quantizeEvents", m_bQuantizeEvents);

    if (const TiXmlNode* recent = root->FirstChild("recentUsedSongs"))
    {
        // Songs are appended in file order after those already held, so the default file's list
        // comes before the user's; empty entries are skipped.
        for (const TiXmlElement* song = recent->FirstChildElement("song"); song != nullptr;
             song = song->NextSiblingElement("song"))
        {
            const TiXmlNode* text = song->FirstChild();
            if (text != nullptr && text->Value() != nullptr && *text->Value() != '\0')
                m_recentFiles.push_back(text->Value());
        }
    }

    ReadString(root, "lastNews", m_sLastNews);

    if (const TiXmlNode* audioEngine = root->FirstChild("audio_engine"))
    {
        ReadString(audioEngine, "audio_driver", m_sAudioDriver);
        ReadBool(audioEngine, "use_metronome", m_bUseMetronome);
        // The volume must lie in 0 .. 1; maxNotes below is read without a range check.
        ReadFloatInRange(audioEngine, "metronome_volume", m_fMetronomeVolume, 0.0f, 1.0f, name);
        ReadInt(audioEngine, "maxNotes", m_nMaxNotes);
        ReadIntInRange(audioEngine, "buffer_size", m_nBufferSize, kMinBufferSize, kMaxBufferSize, name);
        ReadIntInRange(audioEngine, "samplerate", m_nSampleRate, kMinSampleRate, kMaxSampleRate, name);

        if (const TiXmlNode* oss = audioEngine->FirstChild("oss_driver"))
            ReadString(oss, "ossDevice", m_sOSSDevice);

        if (const TiXmlNode* jack = audioEngine->FirstChild("jack_driver"))
        {
            ReadString(jack, "jack_port_name_1", m_sJackPortName1);
            ReadString(jack, "jack_port_name_2", m_sJackPortName2);
            // The empty fallback means an absent element, like any other text, leaves the mode
            // unchanged.
            const std::string mode = LocalFileMng::readXmlString(jack, "jack_transport_mode", "");
            if (mode == "NO_JACK_TRANSPORT")
                m_nJackTransportMode = NO_JACK_TRANSPORT;
            else if (mode == "USE_JACK_TRANSPORT")
                m_nJackTransportMode = USE_JACK_TRANSPORT;
            ReadBool(jack, "jack_connect_defaults", m_bJackConnectDefaults);
        }

        if (const TiXmlNode* alsa = audioEngine->FirstChild("alsa_audio_driver"))
            ReadString(alsa, "alsa_audio_device", m_sAlsaAudioDevice);

        if (const TiXmlNode* midi = audioEngine->FirstChild("midi_driver"))
        {
            ReadString(midi, "driverName", m_sMidiDriver);
            ReadString(midi, "port_name", m_sMidiPortName);
            ReadInt(midi, "channel_filter", m_nMidiChannelFilter);
            ReadBool(midi, "ignore_note_off", m_bMidiNoteOffIgnore);
            ReadBool(midi, "useMidiTransport", m_bUseMidiTransport);
        }
    }

    if (const TiXmlNode* gui = root->FirstChild("gui"))
    {
        ReadString(gui, "QTStyle", m_sQTStyle);
        ReadString(gui, "application_font_family", applicationFontFamily);
        ReadInt(gui, "application_font_pointsize", applicationFontPointSize);
        ReadString(gui, "mixer_font_family", mixerFontFamily);
        ReadInt(gui, "mixer_font_pointsize", mixerFontPointSize);
        ReadFloat(gui, "mixer_falloff_speed", mixerFalloffSpeed);
        // The range includes 0, the member's initial value, so an absent element leaves that value
        // without a report.
        ReadIntInRange(gui, "patternEditorGridResolution", m_nPatternEditorGridResolution, 0, kMaxGridResolution, name);
        ReadBool(gui, "patternEditorUsingTriplets", m_bPatternEditorUsingTriplets);
        ReadBool(gui, "showInstrumentPeaks", m_bShowInstrumentPeaks);
        ReadBool(gui, "isFXTabVisible", m_bIsFXTabVisible);
        ReadInt(gui, "patternEditorGridHeight", m_nPatternEditorGridHeight);
        ReadInt(gui, "patternEditorGridWidth", m_nPatternEditorGridWidth);

        // Each window record starts from its current value, so only the fields present in the file
        // change.
        setMainFormProperties(readWindowProperties(gui, "mainForm_properties", mainFormProperties));
        setMixerProperties(readWindowProperties(gui, "mixer_properties", mixerProperties));
        setPatternEditorProperties(readWindowProperties(gui, "patternEditor_properties", patternEditorProperties));
        setSongEditorProperties(readWindowProperties(gui, "songEditor_properties", songEditorProperties));
        setDrumkitManagerProperties(readWindowProperties(gui, "drumkitManager_properties", drumkitManagerProperties));
        setAudioEngineInfoProperties(readWindowProperties(gui, "audioEngineInfo_properties", audioEngineInfoProperties));

        ReadBool(gui, "followPlayhead", m_bFollowPlayhead);

        // Reads the elements ladspaFX_properties0 to ladspaFX_properties4, one per LADSPA window.
        for (unsigned i = 0; i < static_cast<unsigned>(kLadspaWindowCount); ++i)
        {
            const std::string name = "ladspaFX_properties" + std::to_string(i);
            setLadspaProperties(i, readWindowProperties(gui, name, m_ladspaProperties[i]));
        }

        // Colours go into the default UI style object itself, the one getDefaultUIStyle hands out.
        if (const TiXmlNode* style = gui->FirstChild("UI_Style"))
            readUIStyle(style);
    }

    if (const TiXmlNode* files = root->FirstChild("files"))
        ReadString(files, "lastSongFilename", m_lastSongFilename);
    return true;
}

WindowProperties Preferences::readWindowProperties(const TiXmlNode* parent, const std::string& windowName, WindowProperties prop)
{
    // A null parent reads like an absent child: `prop` comes back unchanged.
    const TiXmlNode* window = parent != nullptr ? parent->FirstChild(windowName.c_str()) : nullptr;
    if (window == nullptr)
        return prop;
    ReadBool(window, "visible", prop.visible);
    ReadInt(window, "x", prop.x);
    ReadInt(window, "y", prop.y);
    ReadInt(window, "width", prop.width);
    ReadInt(window, "height", prop.height);
    return prop;
}

void Preferences::writeWindowProperties(TiXmlNode* parent, const std::string& windowName, const WindowProperties& prop)
{
    // The element is built locally; TinyXML's InsertEndChild adds a copy, so the local can go out
    // of scope. Numbers are stored as decimal text.
    TiXmlElement window(windowName.c_str());
    LocalFileMng::writeXmlBool(&window, "visible", prop.visible);
    LocalFileMng::writeXmlString(&window, "x", std::to_string(prop.x));
    LocalFileMng::writeXmlString(&window, "y", std::to_string(prop.y));
    LocalFileMng::writeXmlString(&window, "width", std::to_string(prop.width));
    LocalFileMng::writeXmlString(&window, "height", std::to_string(prop.height));
    parent->InsertEndChild(window);
}

void Preferences::readUIStyle(const TiXmlNode* node)
{
    // A missing section keeps all its colours; a missing colour in a present section keeps that
    // colour through ReadColor's fallback.
    if (const TiXmlNode* songEditor = node->FirstChild("songEditor"))
    {
        for (int i = 0; i < kSongEditorColorCount; ++i)
            ReadColor(songEditor, kSongEditorColors[i], *SongEditorColor(*m_pDefaultUIStyle, i));
    }
    if (const TiXmlNode* patternEditor = node->FirstChild("patternEditor"))
    {
        for (int i = 0; i < kPatternEditorColorCount; ++i)
            ReadColor(patternEditor, kPatternEditorColors[i], *PatternEditorColor(*m_pDefaultUIStyle, i));
    }
}

void Preferences::writeUIStyle(TiXmlNode* parent)
{
    // Writes the same names in the same order readUIStyle reads, so a written style reads back
    // unchanged; each value is "r,g,b" text.
    TiXmlElement style("UI_Style");
    TiXmlElement songEditor("songEditor");
    for (int i = 0; i < kSongEditorColorCount; ++i)
        LocalFileMng::writeXmlString(&songEditor, kSongEditorColors[i], SongEditorColor(*m_pDefaultUIStyle, i)->toStringFmt());
    style.InsertEndChild(songEditor);
    TiXmlElement patternEditor("patternEditor");
    for (int i = 0; i < kPatternEditorColorCount; ++i)
        LocalFileMng::writeXmlString(&patternEditor, kPatternEditorColors[i], PatternEditorColor(*m_pDefaultUIStyle, i)->toStringFmt());
    style.InsertEndChild(patternEditor);
    parent->InsertEndChild(style);
}
}
