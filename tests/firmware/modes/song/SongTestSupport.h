#pragma once

// Songs built in memory from small patterns: one-bar patterns of kit note 36 on track 0 at
// 96 PPQ, 4/4, 120 BPM (384 ticks a bar, 229.6875 frames a tick at 44100 Hz).

#include "SamplerTestSupport.h"

#include "engine/model/InstrumentList.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/model/pattern/APattern.h"
#include "firmware/modes/model/song/ASong.h"

#include <initializer_list>
#include <string>

namespace SongTest
{
    constexpr long kBarTicks = 384;
    constexpr double kFramesPerTick = 229.6875;

    // A kit whose note 36 plays a short ramp; the caller releases its reference.
    inline ADrumkit* RampKit()
    {
        auto* kit = new ADrumkit();
        kit->setInstrumentList(new D2Urod::InstrumentList());
        boost::shared_ptr<D2Urod::Instrument> pad = SamplerTest::MakeInstrument("36");
        SamplerTest::AddLayer(pad, 0, SamplerTest::MakeSample(SamplerTest::Ramp(64, 1.0f / 128.0f)));
        kit->getInstrumentList()->add(pad, 36);
        return kit;
    }

    // A one-bar pattern named patterns/<name>.tnpt with a note at each tick given.
    inline APattern OneBar(const std::string& name, std::initializer_list<int32_t> ticks, ADrumkit* kit = nullptr)
    {
        APattern pattern;
        if (kit != nullptr)
            pattern.AssignKitToTrack(kit, 0);
        pattern.SetBarLength(0, 1, false);
        pattern.SetQuantization(0, 0, false);
        ATrack& track = pattern.Track(0);
        for (int32_t tick : ticks)
        {
            ANoteEvent on(36, 1.0f, tick, -1, 0, ANoteEvent::kNoDuration);
            ANoteEvent off(36, 0.0f, tick + 1, -1, 0, ANoteEvent::kNoDuration);
            track.AddNoteEvent(on, false);
            track.AddNoteEvent(off, false);
        }
        pattern.SetName(AHardwareFile("patterns/" + name + ".tnpt", ""), false);
        pattern.LengthInTicks(false);
        return pattern;
    }

    inline ASong::APatternEntry Entry(const APattern& pattern, int repeats)
    {
        ASong::APatternEntry entry;
        entry.SetPattern(&pattern);
        entry.SetRepeatCount(repeats);
        return entry;
    }

    inline ASong::APatternEntry FileEntry(const AHardwareFile& file, int repeats = 1)
    {
        ASong::APatternEntry entry;
        entry.SetPatternFile(file);
        entry.SetRepeatCount(repeats);
        return entry;
    }

    // Appends the entries before the end entry, in order; the first becomes current.
    inline void Fill(ASong& song, std::initializer_list<ASong::APatternEntry> entries)
    {
        song.AddEndPattern();
        song.GoToEndPattern();
        for (const ASong::APatternEntry& entry : entries)
        {
            song.InsertPatternBeforeOffset(0, entry);
            song.StepCurrentPattern(1);
        }
        song.ResetCurrentPattern();
    }

    // The base names of the entries in order ("" for the end entry).
    inline std::string Names(ASong& song)
    {
        std::string names;
        for (int i = 0; i < song.GetPatternCount(); ++i)
        {
            if (i > 0)
                names += ",";
            ASong::APatternEntry* entry = song.GetPatternByIndex(i);
            names += entry->GetPatternFile().GetFileBaseName() + "x" + std::to_string(entry->GetRepeatCount());
        }
        return names;
    }
}
