/*
 * Turns a song XML document into a Song the caller owns. Steps run in a fixed order: song
 * settings, then instruments, then patterns whose notes look up instruments by id, then the
 * sequence whose positions look up patterns by name. Single-sample instruments load from the user
 * store and layered ones from the factory store, each relative path first passing
 * ResolveStorePath. Floats go through Xml, which swaps a non-finite value for its default and
 * reports it against the file FileScope names during one parse.
 */
#include "engine/model/SongReader.h"

#include "engine/sampler/ADSR.h"
#include "engine/samples/Sample.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/model/InstrumentList.h"
#include "base/xml/LocalFileMng.h"
#include "engine/model/Note.h"
#include "engine/model/Pattern.h"
#include "engine/model/PatternList.h"
#include "engine/model/PatternListView.h"
#include "engine/model/Song.h"
#include "base/xml/XmlFile.h"
#include "base/files/ASampleFile.h"
#include "base/files/AHardwareFile.h"
#include "base/files/AFileStore.h"

#include <tinyxml.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <vector>

namespace D2Urod
{
namespace
{
    // Reads values like LocalFileMng, but a float that is not a finite number gives the
    // default (reported): such a value would poison the mix or a resampling step.
    class Xml
    {
    public:
        // Only the pointer is stored, so the string must outlive every report. FileScope ties this
        // to one parse and clears the pointer afterwards.
        static void SetFile(const std::string* file) { sFile = file; }

        static std::string readXmlString(const TiXmlNode* node, const std::string& name, const std::string& fallback)
        {
            return LocalFileMng::readXmlString(node, name, fallback);
        }
        static int readXmlInt(const TiXmlNode* node, const std::string& name, int fallback)
        {
            return LocalFileMng::readXmlInt(node, name, fallback);
        }
        static bool readXmlBool(const TiXmlNode* node, const std::string& name, bool fallback)
        {
            return LocalFileMng::readXmlBool(node, name, fallback);
        }
        static float readXmlFloat(const TiXmlNode* node, const std::string& name, float fallback)
        {
            const float value = LocalFileMng::readXmlFloat(node, name, fallback);
            // NaN and both infinities fail here. A bpm of inf, for example, becomes 120 and is
            // reported.
            if (std::isfinite(value))
                return value;
            std::cerr << "SongReader: " << (sFile != nullptr ? *sFile : std::string()) << ": " << name << " "
                      << value << " is not a finite number; using " << fallback << "." << std::endl;
            return fallback;
        }

    private:
        // Each thread has its own pointer, so songs parsed on different threads at the same time
        // each report their own file name.
        static thread_local const std::string* sFile;
    };

    thread_local const std::string* Xml::sFile = nullptr;

    // Names the file in Xml's messages while a song is read.
    class FileScope
    {
    public:
        explicit FileScope(const std::string* file) { Xml::SetFile(file); }
        ~FileScope() { Xml::SetFile(nullptr); }
        FileScope(const FileScope&) = delete;
        FileScope& operator=(const FileScope&) = delete;
    };

    // A frame value of the file: a finite number from 0 up to the largest unsigned frame,
    // truncated (negative values give 0). Anything else is refused.
    bool FrameFromFloat(float value, unsigned& frame)
    {
        // 4294967296 is 2^32, one past the largest unsigned value, so anything the cast below
        // could not hold is refused. The largest float under it, 4294967040, still fits.
        if (!std::isfinite(value) || value >= 4294967296.0f)
            return false;
        // Truncates toward zero: 1023.9 gives 1023, and -5 gives 0.
        frame = value > 0.0f ? static_cast<unsigned>(value) : 0u;
        return true;
    }

    bool IsRegularFile(const std::string& path)
    {
        struct stat info {};
        // stat follows symbolic links. A missing path or a directory gives false.
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }

    // The first instrument of the list, in list order, whose id is `id`.
    boost::shared_ptr<Instrument> InstrumentWithId(InstrumentList* list, const std::string& id)
    {
        // Scans linearly and skips null slots. If two instruments share an id, the earlier one in
        // list order wins.
        if (list == nullptr)
            return boost::shared_ptr<Instrument>();
        for (unsigned i = 0; i < list->get_size(); ++i)
        {
            boost::shared_ptr<Instrument> instrument = list->get(i);
            if (instrument && instrument->get_id() == id)
                return instrument;
        }
        return boost::shared_ptr<Instrument>();
    }

    // The first pattern of the list named `name`; null for an empty name or none.
    Pattern* PatternNamed(PatternList* list, const std::string& name)
    {
        // An empty name is refused, so a patternID element without text never selects an unnamed
        // pattern.
        if (list == nullptr || name.empty())
            return nullptr;
        for (unsigned i = 0; i < list->get_size(); ++i)
        {
            Pattern* pattern = list->get(static_cast<int>(i));
            if (pattern != nullptr && pattern->get_name() == name)
                return pattern;
        }
        return nullptr;
    }

    std::string TextOf(const TiXmlNode* node)
    {
        // Only the first child's value counts. For <patternID>intro</patternID> this gives
        // "intro", and an element with no child gives an empty string.
        const TiXmlNode* text = node != nullptr ? node->FirstChild() : nullptr;
        return (text != nullptr && text->Value() != nullptr) ? std::string(text->Value()) : std::string();
    }

    // Reads the notes of one "noteList" into the pattern. `keepUnmatched` keeps a note
    // whose instrument is not in the list (without an instrument).
    void ReadNotes(const TiXmlNode* noteList, InstrumentList* instruments, Pattern* pattern, bool keepUnmatched)
    {
        // A null node is allowed because the sequence form passes FirstChild("noteList"), which
        // may be absent.
        if (noteList == nullptr)
            return;
        for (const TiXmlElement* node = noteList->FirstChildElement("note"); node != nullptr;
             node = node->NextSiblingElement("note"))
        {
            const int position = Xml::readXmlInt(node, "position", 0);
            const float velocity = Xml::readXmlFloat(node, "velocity", 0.8f);
            const float panL = Xml::readXmlFloat(node, "pan_L", 0.5f);
            const float panR = Xml::readXmlFloat(node, "pan_R", 0.5f);
            // A length of -1 is passed through when the file gives none.
            const int length = Xml::readXmlInt(node, "length", -1);
            const float pitch = Xml::readXmlFloat(node, "pitch", 0.0f);
            const std::string instrumentId = Xml::readXmlString(node, "instrument", "");

            boost::shared_ptr<Instrument> instrument = InstrumentWithId(instruments, instrumentId);
            // In the plain noteList form, a note for an unknown instrument is dropped. In the
            // sequence form it is kept with a null instrument.
            if (!instrument && !keepUnmatched)
                continue;
            // No layer is chosen here. The note gets an empty layer pointer and the file position
            // cast to unsigned.
            boost::shared_ptr<Note> note(new Note(instrument, boost::shared_ptr<InstrumentLayer>(),
                                                  static_cast<unsigned>(position), velocity, panL, panR, length, pitch));
            // The multimap places a note after any notes already at that tick, so notes on one
            // tick keep their file order.
            pattern->note_map.insert(std::make_pair(static_cast<int32_t>(position), note));
        }
    }
}

SongReader::SongReader()
{
    // Both stores come from the process-wide file store when one is current.
    if (const AFileStore* manager = AFileStore::Current())
    {
        m_userStore = manager->GetUserFilesystem();
        m_factoryStore = manager->GetApplicationDataFilesystem();
    }
}

// Uses the two given stores and never consults AFileStore::Current.
SongReader::SongReader(const AFilesystem& userStore, const AFilesystem& factoryStore)
    : m_userStore(userStore)
    , m_factoryStore(factoryStore)
{
}

SongReader::~SongReader() = default;

// Builds a store-relative path and refuses an empty path, an absolute path, a NUL byte, any ".."
// component, or a path that reduces to nothing. Separators are normalised to '/', and empty and
// "." components are dropped. For example, "drumkits\\Rock/./kick.wav" gives
// "drumkits/Rock/kick.wav", "a//b/" gives "a/b", and "samples/../x.wav" fails.
bool SongReader::ResolveStorePath(const std::string& relativePath, std::string& resolved)
{
    // A leading slash or backslash marks a rooted path, which could leave the store.
    if (relativePath.empty() || relativePath[0] == '/' || relativePath[0] == '\\')
        return false;
    std::vector<std::string> parts;
    std::string part;
    // Ends one component. A ".." is refused wherever it stands, so even "a/../a" fails.
    auto flush = [&]() -> bool {
        if (part == "..")
            return false;
        if (!part.empty() && part != ".")
            parts.push_back(part);
        part.clear();
        return true;
    };
    for (char c : relativePath)
    {
        // The later c_str() would cut the path at a NUL, so a path carrying one is refused
        // outright.
        if (c == '\0')
            return false;
        if (c == '/' || c == '\\')
        {
            if (!flush())
                return false;
        }
        else
        {
            part += c;
        }
    }
    // Flushes the last component, which has no separator after it. A path made only of separators
    // and dots, such as "./", leaves parts empty and fails.
    if (!flush() || parts.empty())
        return false;
    // The output is written only after the whole path has been accepted.
    resolved.clear();
    for (const auto& name : parts)
    {
        if (!resolved.empty())
            resolved += '/';
        resolved += name;
    }
    return true;
}

boost::shared_ptr<Sample> SongReader::LoadSample(const AFilesystem& store, const std::string& relativePath) const
{
    std::string resolved;
    // An invalid store, a store with no mount path, or an unresolvable path gives an empty sample
    // without touching the disk.
    if (store == AFilesystem::kInvalidFilesystem || store.GetMountInfo().empty() || !ResolveStorePath(relativePath, resolved))
        return boost::shared_ptr<Sample>();
    const AHardwareFile file(resolved, store);
    // Checked on the mounted path, so a directory or a missing file gives an empty sample before
    // any decoding.
    if (!IsRegularFile(store.GetMountInfo() + "/" + resolved))
        return boost::shared_ptr<Sample>();
    // Only errors thrown as std::exception are caught, reported and turned into an empty sample.
    // Other exceptions pass on to the caller.
    try
    {
        return boost::shared_ptr<Sample>(Sample::load(ASampleFile(file)));
    }
    catch (const std::exception& error)
    {
        std::cout << "SongReader: sample " << resolved << " not loaded: " << error.what() << std::endl;
    }
    return boost::shared_ptr<Sample>();
}

Song* SongReader::readSong(const std::string& filename)
{
    std::string data;
    std::string error;
    // The read error text is dropped, and a file that cannot be read gives null.
    if (!XmlFile::ReadBytes(filename, data, error))
        return nullptr;
    return parseSong(data.data(), data.size(), filename);
}

Song* SongReader::parseSong(const char* data, std::size_t size, const std::string& filename)
{
    // Kept as a member because FileScope holds a pointer to it and getPattern names it in its
    // reports.
    m_sFilename = filename;
    // Clears the Xml file name on every return path, including the early returns below.
    const FileScope scope(&m_sFilename);
    TiXmlDocument document;
    std::string why;
    // The song is refused only when parsing fails and the document also records an error.
    if (!XmlFile::Parse(data, size, document, why) && document.Error())
    {
        std::cerr << "SongReader: " << filename << " is not a readable song file (" << why << ")." << std::endl;
        return nullptr;
    }

    const TiXmlElement* songNode = document.FirstChildElement("song");
    // Without a song element, or without an instrumentList, there is no song. The patternList and
    // patternSequence elements are optional.
    if (songNode == nullptr)
        return nullptr;
    m_sSongVersion = Xml::readXmlString(songNode, "version", "Unknown version");

    const TiXmlNode* instrumentListNode = songNode->FirstChild("instrumentList");
    if (instrumentListNode == nullptr)
        return nullptr;

    // Each value below falls back to its default when the element is absent or, for floats, not
    // finite.
    const float bpm = Xml::readXmlFloat(songNode, "bpm", 120.0f);
    const float volume = Xml::readXmlFloat(songNode, "volume", 0.5f);
    const float metronomeVolume = Xml::readXmlFloat(songNode, "metronomeVolume", 0.5f);
    const std::string name = Xml::readXmlString(songNode, "name", "Untitled Song");
    const std::string author = Xml::readXmlString(songNode, "author", "Unknown Author");
    const std::string notes = Xml::readXmlString(songNode, "notes", "...");
    const bool loopEnabled = Xml::readXmlBool(songNode, "loopEnabled", false);
    const std::string mode = Xml::readXmlString(songNode, "mode", "pattern");
    const float humanizeTime = Xml::readXmlFloat(songNode, "humanize_time", 0.0f);
    const float humanizeVelocity = Xml::readXmlFloat(songNode, "humanize_velocity", 0.0f);
    const float swingFactor = Xml::readXmlFloat(songNode, "swing_factor", 0.0f);

    // Held by unique_ptr until the end, so an exception while reading leaves no song behind.
    // Pointers handed to the song are freed with it.
    std::unique_ptr<Song> song(new Song(name, author, bpm, volume));
    song->set_metronome_volume(metronomeVolume);
    song->set_notes(notes);
    song->set_loop_enabled(loopEnabled);
    // Only the exact text "song" selects song mode. Any other value, such as "Song", gives pattern
    // mode.
    song->set_mode(mode == "song" ? Song::SONG_MODE : Song::PATTERN_MODE);
    song->set_humanize_time_value(humanizeTime);
    song->set_humanize_velocity_value(humanizeVelocity);
    // The setter clamps the value, so 1.5 becomes 1 and -0.2 becomes 0.
    song->set_swing_factor(swingFactor);

    auto* instruments = new InstrumentList();
    // The song takes the list over at once, so every instrument added below belongs to it.
    song->set_instrument_list(instruments);

    for (const TiXmlElement* node = instrumentListNode->FirstChildElement("instrument"); node != nullptr;
         node = node->NextSiblingElement("instrument"))
    {
        const std::string id = Xml::readXmlString(node, "id", "");
        // An instrument without an id is skipped completely, and no note can refer to it.
        if (id.empty())
            continue;
        const std::string drumkit = Xml::readXmlString(node, "drumkit", "");
        const std::string instrumentName = Xml::readXmlString(node, "name", "");
        const float instrumentVolume = Xml::readXmlFloat(node, "volume", 1.0f);
        const bool muted = Xml::readXmlBool(node, "isMuted", false);
        const float panL = Xml::readXmlFloat(node, "pan_L", 0.5f);
        const float panR = Xml::readXmlFloat(node, "pan_R", 0.5f);
        const float gain = Xml::readXmlFloat(node, "gain", 1.0f);
        const int attack = Xml::readXmlInt(node, "Attack", 0);
        const int decay = Xml::readXmlInt(node, "Decay", 0);
        const float sustain = Xml::readXmlFloat(node, "Sustain", 1.0f);
        // The envelope times are read as integers and passed to ADSR as floats.
        const int release = Xml::readXmlInt(node, "Release", 1000);
        const float randomPitchFactor = Xml::readXmlFloat(node, "randomPitchFactor", 0.0f);
        const float filterCutoff = Xml::readXmlFloat(node, "filterCutoff", 1.0f);
        const float filterResonance = Xml::readXmlFloat(node, "filterResonance", 0.0f);
        const int muteGroup = Xml::readXmlInt(node, "muteGroup", -1);
        const int triggerMode = Xml::readXmlInt(node, "trigger_mode", 0);

        boost::shared_ptr<Instrument> instrument(new Instrument(
            id, instrumentName,
            new ADSR(static_cast<float>(attack), static_cast<float>(decay), sustain, static_cast<float>(release))));
        instrument->set_volume(instrumentVolume);
        instrument->set_muted(muted);
        instrument->set_drumkit_name(drumkit);
        // Every effect send is set to 1 whatever the file holds.
        for (int send = 0; send < Instrument::MAX_FX; ++send)
            instrument->set_fx_level(1.0f, send);
        instrument->set_random_pitch_factor(randomPitchFactor);
        instrument->set_gain(gain);
        instrument->set_mute_group(muteGroup);
        instrument->set_trigger_mode(triggerMode);

        // A filename child selects the single-sample form, and any layer elements are then
        // ignored.
        if (node->FirstChild("filename") != nullptr)
        {
            // One sample, in the user store: the kit's folder when the instrument names
            // its kit, the samples folder otherwise.
            const std::string sampleName = Xml::readXmlString(node, "filename", "");
            // "-" counts as no kit. For drumkit "Rock" and file "kick.wav" the path is
            // "drumkits/Rock/kick.wav". For "-" it is "samples/kick.wav".
            const bool inKit = !drumkit.empty() && drumkit != "-";
            const std::string path = inKit ? "drumkits/" + drumkit + "/" + sampleName : "samples/" + sampleName;
            boost::shared_ptr<Sample> sample = LoadSample(m_userStore, path);
            // A missing sample only mutes the instrument. Slot 0 still gets a layer that holds the
            // empty sample.
            if (!sample)
                instrument->set_muted(true);
            instrument->set_layer(boost::shared_ptr<InstrumentLayer>(new InstrumentLayer(sample)), 0);
        }
        else
        {
            unsigned slot = 0;
            // At most MAX_LAYERS layers are read, and later layer elements are ignored. A layer
            // whose sample failed still uses up a slot.
            for (const TiXmlElement* layerNode = node->FirstChildElement("layer");
                 layerNode != nullptr && slot < static_cast<unsigned>(Instrument::MAX_LAYERS);
                 layerNode = layerNode->NextSiblingElement("layer"))
            {
                const std::string sampleName = Xml::readXmlString(layerNode, "filename", "");
                const float minVelocity = Xml::readXmlFloat(layerNode, "min", 0.0f);
                const float maxVelocity = Xml::readXmlFloat(layerNode, "max", 1.0f);
                const float layerGain = Xml::readXmlFloat(layerNode, "gain", 1.0f);
                const float pitch = Xml::readXmlFloat(layerNode, "pitch", 0.0f);
                const bool filterActive = Xml::readXmlBool(layerNode, "filterActive", false);
                // The filter and pan values of a layer default to the instrument's own values.
                const float cutoff = Xml::readXmlFloat(layerNode, "filterCutoff", filterCutoff);
                const float resonance = Xml::readXmlFloat(layerNode, "filterResonance", filterResonance);
                const float layerPanL = Xml::readXmlFloat(layerNode, "pan_L", panL);
                const float layerPanR = Xml::readXmlFloat(layerNode, "pan_R", panR);

                // Layers read from the factory store's samples folder, unlike the single-sample
                // form, which uses the user store.
                boost::shared_ptr<Sample> sample = LoadSample(m_factoryStore, "samples/" + sampleName);
                if (!sample)
                {
                    instrument->set_muted(true);
                }
                else
                {
                    // Read without the finite check of Xml, so a bad value is named as a frame.
                    const float startValue = LocalFileMng::readXmlFloat(layerNode, "sampleStartFrame",
                                                                        static_cast<float>(sample->get_start_frame()));
                    const float endValue = LocalFileMng::readXmlFloat(layerNode, "sampleEndFrame",
                                                                      static_cast<float>(sample->get_end_frame()));
                    // These start from the sample's own frames, so a refused value leaves that
                    // frame as it was.
                    unsigned start = sample->get_start_frame();
                    unsigned end = sample->get_end_frame();
                    // FrameFromFloat does the finiteness check here, so its message names the
                    // value as a frame.
                    if (!FrameFromFloat(startValue, start))
                        std::cerr << "SongReader: " << filename << ": sampleStartFrame " << startValue
                                  << " is not a frame number; ignored." << std::endl;
                    if (!FrameFromFloat(endValue, end))
                        std::cerr << "SongReader: " << filename << ": sampleEndFrame " << endValue
                                  << " is not a frame number; ignored." << std::endl;
                    sample->set_start_frame(start);
                    sample->set_end_frame(end);
                }

                // The layer is built and filled even when its sample is empty.
                boost::shared_ptr<InstrumentLayer> layer(new InstrumentLayer(sample));
                layer->set_start_velocity(minVelocity);
                layer->set_end_velocity(maxVelocity);
                layer->set_gain(layerGain);
                layer->set_pitch(pitch);
                layer->set_pan_l(layerPanL);
                layer->set_pan_r(layerPanR);
                layer->set_filter_active(filterActive);
                layer->set_filter_cutoff(cutoff);
                layer->set_filter_resonance(resonance);
                instrument->set_layer(layer, slot);
                ++slot;
            }
        }

        // Instruments are added in file order, and id lookups return the first match.
        instruments->add(instrument);
    }

    auto* patterns = new PatternList();
    // The song owns the pattern list and, through it, each pattern from here on.
    song->set_pattern_list(patterns);
    if (const TiXmlNode* patternListNode = songNode->FirstChild("patternList"))
    {
        for (const TiXmlElement* node = patternListNode->FirstChildElement("pattern"); node != nullptr;
             node = node->NextSiblingElement("pattern"))
        {
            // Runs after every instrument is in the list, because notes find their instrument by
            // id.
            patterns->add(getPattern(node, instruments));
        }
    }

    auto* sequence = new std::vector<PatternList*>();
    // The song owns the vector and every position pushed into it.
    song->set_pattern_group_vector(sequence);
    if (const TiXmlNode* sequenceNode = songNode->FirstChild("patternSequence"))
    {
        // Each top-level patternID becomes a one-pattern position, and an unknown name adds no
        // position. Groups are appended after all top-level ids whatever the file order, so A,
        // group(B, C), D gives positions [A], [D], [B, C].
        for (const TiXmlElement* node = sequenceNode->FirstChildElement("patternID"); node != nullptr;
             node = node->NextSiblingElement("patternID"))
        {
            if (Pattern* pattern = PatternNamed(patterns, TextOf(node)))
            {
                // A view, so destroying the position never deletes a pattern the pattern list
                // owns.
                auto* position = new PatternListView();
                position->add(pattern);
                sequence->push_back(position);
            }
        }
        for (const TiXmlElement* group = sequenceNode->FirstChildElement("group"); group != nullptr;
             group = group->NextSiblingElement("group"))
        {
            auto* position = new PatternListView();
            // Pushed before its ids are read, so a group whose names all miss still gives an empty
            // position.
            sequence->push_back(position);
            for (const TiXmlElement* node = group->FirstChildElement("patternID"); node != nullptr;
                 node = node->NextSiblingElement("patternID"))
            {
                if (Pattern* pattern = PatternNamed(patterns, TextOf(node)))
                    position->add(pattern);
            }
        }
    }

    // Reset so the song starts out unmodified after loading.
    song->m_bIsModified = false;
    song->set_filename(filename);
    // Ownership passes to the caller.
    return song.release();
}

Pattern* SongReader::getPattern(const TiXmlNode* patternNode, InstrumentList* instrumentList)
{
    const std::string name = Xml::readXmlString(patternNode, "name", "");
    // A missing size also reads as -1.
    int size = Xml::readXmlInt(patternNode, "size", -1);
    // -1, also when the size is missing, is "no size" (4294967295 as unsigned).
    if (size != -1 && (size < 0 || static_cast<unsigned>(size) > Pattern::kMaxLength))
    {
        std::cerr << "SongReader: " << m_sFilename << ": pattern \"" << name << "\" has size " << size
                  << ", outside 0 to " << Pattern::kMaxLength << "; read as no size." << std::endl;
        size = -1;
    }
    auto* pattern = new Pattern(name, static_cast<unsigned>(size));
    // A null node gives a pattern with no notes.
    if (patternNode == nullptr)
        return pattern;

    // A noteList takes precedence. The sequenceList form is read only when there is no noteList,
    // and only that form keeps notes for unknown instruments.
    if (const TiXmlNode* noteList = patternNode->FirstChild("noteList"))
    {
        ReadNotes(noteList, instrumentList, pattern, false);
    }
    else if (const TiXmlNode* sequenceList = patternNode->FirstChild("sequenceList"))
    {
        for (const TiXmlElement* sequence = sequenceList->FirstChildElement("sequence"); sequence != nullptr;
             sequence = sequence->NextSiblingElement("sequence"))
        {
            // The notes of every sequence merge into the one pattern, ordered by tick.
            ReadNotes(sequence->FirstChild("noteList"), instrumentList, pattern, true);
        }
    }
    return pattern;
}
}
