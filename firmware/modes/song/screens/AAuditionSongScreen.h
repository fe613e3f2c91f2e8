#pragma once

#include "firmware/modes/song/screens/ASongScreen.h"

// Song mode's audition screen (" AUDITION SONG"): the song's name in large type, the play
// position as bar and beat, and three entry rows (the table's fourth row stays empty).
class AAuditionSongScreen : public ASongScreen
{
public:
    static constexpr int kRows = 3;

    AAuditionSongScreen();
    ~AAuditionSongScreen() override;

    void Display(ADisplay& display) override;
    void SelectFButton(FButtonIndex index) override;
    using AScreen::SelectFButton;

    void SetSongName(const std::string& name) override;
    int NumberOfDisplayedPatterns() const override { return kRows; }
    void SetPatternPart(unsigned long row, const std::string& text) override;
    void SetPatternName(unsigned long row, const std::string& text, bool exists) override;
    void SetPatternRepeatCount(unsigned long row, const std::string& count, const std::string& current) override;
    void SetTime(const std::string& bar, const std::string& beat) override;
    bool SelectSongName(unsigned long row, bool select) override;
    // The cells are not selectable here: nothing happens, the flag is answered.
    bool SelectPatternIndex(unsigned long, bool select) override { return select; }
    bool SelectPatternName(unsigned long, bool select) override { return select; }
    bool SelectPatternRepeatCount(unsigned long, bool select) override { return select; }

    const AScreenText& SongName() const { return fSongName; }
    const AScreenText& Bar() const { return fBar; }
    const AScreenText& Beat() const { return fBeat; }
    const AScreenTable<AScreenText, 4, 4>& PatternTable() const { return fPatternTable; }

private:
    AScreenText fSongName;
    AScreenText fBar;
    AScreenText fBeat;
    AScreenText fBarLabel;
    AScreenText fBeatLabel;
    AScreenTable<AScreenText, 1, 3> fHeaderTable;
    AScreenTable<AScreenText, 4, 4> fPatternTable;
};
