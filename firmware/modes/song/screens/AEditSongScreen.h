#pragma once

#include "firmware/lcd/widgets/AWidgetGroup.h"
#include "firmware/modes/song/screens/ASongScreen.h"

// Song mode's edit screen (" EDIT"): the song's name in the header bar and six entry rows whose
// cells can be selected and carry the mode's property indices as identifiers.
class AEditSongScreen : public ASongScreen
{
public:
    static constexpr int kRows = 6;

    AEditSongScreen();
    ~AEditSongScreen() override;

    void Display(ADisplay& display) override;
    void SelectFButton(FButtonIndex index) override;
    using AScreen::SelectFButton;

    void SetSongName(const std::string& name) override;
    int NumberOfDisplayedPatterns() const override { return kRows; }
    void SetPatternPart(unsigned long row, const std::string& text) override;
    void SetPatternName(unsigned long row, const std::string& text, bool exists) override;
    void SetPatternRepeatCount(unsigned long row, const std::string& count, const std::string& current) override;
    // Does nothing.
    void SetTime(const std::string&, const std::string&) override {}
    bool SelectSongName(unsigned long row, bool select) override;
    bool SelectPatternIndex(unsigned long row, bool select) override;
    bool SelectPatternName(unsigned long row, bool select) override;
    bool SelectPatternRepeatCount(unsigned long row, bool select) override;

    void SetSongNameIdentifier(long identifier);
    // The row's cell in column 0, 1 or 2; draggable unless kNoIdentifier.
    void SetPatternIndexIdentifier(unsigned long row, long identifier);
    void SetPatternNameIdentifier(unsigned long row, long identifier);
    void SetPatternRepeatIdentifier(unsigned long row, long identifier);

    const AScreenText& SongName() const { return fSongName; }
    const AScreenTable<AScreenText, 1, 3>& HeaderTable() const { return fHeaderTable; }
    const AScreenTable<AScreenText, kRows, 4>& PatternTable() const { return fPatternTable; }

private:
    bool SelectCell(unsigned long row, unsigned long column, bool select);
    void SetCellIdentifier(unsigned long row, unsigned long column, long identifier);

    AScreenText fSongName;
    AScreenTable<AScreenText, 1, 3> fHeaderTable;
    AScreenTable<AScreenText, kRows, 4> fPatternTable;
    AWidgetGroup fGroup;
};
