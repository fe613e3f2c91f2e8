#include "engine/model/Song.h"

#include "engine/model/InstrumentList.h"
#include "engine/model/PatternList.h"
#include "engine/model/SongReader.h"
#include "engine/prefs/DataPath.h"

namespace D2Urod
{
Song::Song(const std::string& name, const std::string& author, float bpm, float volume)
    : m_fBPM(bpm)
    , m_sName(name)
    , m_sAuthor(author)
    , m_fVolume(volume)
{
}

Song::~Song()
{
    // The pattern list first: it owns the patterns the sequence lists only name.
    delete m_pPatternList;
    m_pPatternList = nullptr;
    if (m_pPatternSequence != nullptr)
    {
        for (PatternList* list : *m_pPatternSequence)
        {
            if (list == nullptr)
                continue;
            list->clear();
            delete list;
        }
        delete m_pPatternSequence;
        m_pPatternSequence = nullptr;
    }
    delete m_pInstrumentList;
    m_pInstrumentList = nullptr;
}

Song* Song::load(const std::string& filename)
{
    SongReader reader;
    return reader.readSong(filename);
}

Song* Song::get_empty_song()
{
    return load(DataPath::get_data_path() + "/DefaultSong.d2song");
}

void Song::save(const std::string&)
{
}

void Song::set_swing_factor(float factor)
{
    if (factor < 0.0f)
        factor = 0.0f;
    else if (factor > 1.0f)
        factor = 1.0f;
    m_fSwingFactor = factor;
}
}
