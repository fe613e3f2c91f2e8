#pragma once

#include "firmware/lcd/widgets/AMiniPad.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/modes/kit/mode/AKitScreen.h"

#include <memory>

// Kit mode's playing screen: a title naming the submode, the kit's name in large type (the one
// selectable field), the bank, and the thirteen pads of a bank as a one-octave keyboard, each
// with its number and the icon of its sound's group.
class AAuditionKitScreen : public AKitScreen
{
public:
    static constexpr int kPadCount = 13;

    // The title is " AUDITION " and the name in upper case.
    explicit AAuditionKitScreen(const std::string& name);
    ~AAuditionKitScreen() override;

    void SetKitName(const std::string& name) override;
    // Not shown here.
    void SetPadInfo(const std::string& padName, const std::string& category, const std::string& sampleName,
                    bool sampleAvailable, const std::string& layer) override;
    void SetBank(int bank) override;
    void SelectKitName(bool selected) override;
    void SelectPadName(bool selected) override;
    void SelectCategory(bool selected) override;
    void SelectSampleName(bool selected) override;
    void SelectLayer(bool selected) override;
    virtual void SetTitle(const std::string& title);
    // The pad's group icon (pads 0 to 12; others are ignored).
    void SetGroupForPad(int pad, const std::string& group);

    using AScreen::SelectFButton;
    // A soft key takes the selection from the kit name.
    void SelectFButton(FButtonIndex index) override;
    void Display(ADisplay& display) override;

    const AScreenText& KitName() const { return fKitName; }
    const AScreenText& BankValue() const { return fBankValue; }
    const AMiniPad& Pad(int pad) const { return *fPads[pad]; }

private:
    AScreenText fKitName;
    AScreenText fBankLabel;
    AScreenText fBankValue;
    AScreenRect fPanel;
    std::unique_ptr<AMiniPad> fPads[kPadCount];
};
