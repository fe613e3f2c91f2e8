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
    m_pPatternList.reset();
    if (m_pPatternSequence)
    {
        for (PatternList* list : *m_pPatternSequence)
        {
            if (list == nullptr)
                continue;
            // Emptied first, so even a position made as an owning list deletes no pattern.
            list->clear();
            delete list;
        }
        m_pPatternSequence.reset();
    }
    m_pInstrumentList.reset();
}

void Song::set_pattern_list(PatternList* list)
{
    // A replaced list is the caller's to free.
    (void)m_pPatternList.release();
    m_pPatternList.reset(list);
}

void Song::set_pattern_group_vector(std::vector<PatternList*>* sequence)
{
    (void)m_pPatternSequence.release();
    m_pPatternSequence.reset(sequence);
}

void Song::set_instrument_list(InstrumentList* list)
{
    (void)m_pInstrumentList.release();
    m_pInstrumentList.reset(list);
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
