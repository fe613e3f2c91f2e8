#pragma once

#include "firmware/lcd/widgets/AImageWidget.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/lcd/widgets/AWidgetGroup.h"
#include "firmware/modes/sample/screens/ASampleScreen.h"

// Sample mode's first screen: the sample's name and its group with the group's icon; the name
// and the group form one exclusive selection. Its soft keys show labels only.
class AAuditionSampleScreen : public ASampleScreen
{
public:
    AAuditionSampleScreen();
    ~AAuditionSampleScreen() override;

    void SetSampleNameIdentifier(long identifier) { fSampleName.SetIdentifier(static_cast<int32_t>(identifier)); }
    void SetSampleCategoryIdentifier(long identifier) { fCategory.SetIdentifier(static_cast<int32_t>(identifier)); }

    void Display(ADisplay& display) override;
    using AScreen::SelectFButton;
    void SelectFButton(FButtonIndex index) override;

    void SetSampleName(const std::string& name) override { fSampleName.SetText(name); }
    void SetSampleCategory(const std::string& group) override;
    void SetSampleLength(const std::string&) override {}
    void SelectSample(bool on) override;
    void SelectCategory(bool on) override;

    const AScreenText& SampleName() const { return fSampleName; }
    const AScreenText& Category() const { return fCategory; }
    const AImageWidget& CategoryIcon() const { return fCategoryIcon; }

private:
    AScreenText fSampleName;
    AScreenRect fCategoryPanel;
    AScreenText fCategoryLabel;
    AImageWidget fCategoryIcon;
    AScreenText fCategory;
    AWidgetGroup fSelectionGroup;
};
