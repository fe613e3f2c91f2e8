#pragma once

#include "firmware/lcd/widgets/AMiniPad.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/modes/kit/mode/AKitScreen.h"

// Kit mode's screen for spreading one pad's sound over a range of notes, also used for the
// autochop page: the kit's name over the header row, the current pad with its sample and group,
// the bank, and the range's two ends, each a bank number over a small pad showing the note's
// place in its bank, joined by an arrow. Nothing on it is selectable.
class AKeyspanKitScreen : public AKitScreen
{
public:
    AKeyspanKitScreen();
    ~AKeyspanKitScreen() override;

    void SetKitName(const std::string& name) override;
    // Pad name, group and sample name (red when unavailable); the layer is not shown.
    void SetPadInfo(const std::string& padName, const std::string& category, const std::string& sampleName,
                    bool sampleAvailable, const std::string& layer) override;
    void SetBank(int bank) override;
    void SelectKitName(bool selected) override;
    void SelectPadName(bool selected) override;
    void SelectCategory(bool selected) override;
    void SelectSampleName(bool selected) override;
    void SelectLayer(bool selected) override;
    virtual void SetTitle(const std::string& title);

    // The note's place in its bank (0 to 12) on the start or end pad.
    void SetStartNote(int note);
    void SetEndNote(int note);
    // "Bank " and the number.
    void SetStartBank(int bank);
    void SetEndBank(int bank);

    void Display(ADisplay& display) override;

    const AScreenText& KitName() const { return fKitName; }
    const AScreenText& PadName() const { return fPadName; }
    const AScreenText& SampleName() const { return fSampleName; }
    const AScreenText& BankValue() const { return fBankValue; }
    const AScreenText& GroupName() const { return fGroupName; }
    const AScreenText& StartBank() const { return fStartBank; }
    const AScreenText& EndBank() const { return fEndBank; }
    const AMiniPad& StartPad() const { return fStartPad; }
    const AMiniPad& EndPad() const { return fEndPad; }

private:
    AScreenText fKitName;
    AScreenText fPadLabel;
    AScreenText fPadName;
    AScreenText fSampleLabel;
    AScreenText fSampleName;
    AScreenText fBankLabel;
    AScreenText fBankValue;
    AScreenText fGroupLabel;
    AScreenText fGroupName;
    AScreenRect fPanel;
    AScreenText fStartBank;
    AMiniPad fStartPad;
    AScreenText fEndBank;
    AMiniPad fEndPad;
    AScreenText fArrow;
};
