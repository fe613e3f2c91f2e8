#pragma once

#include "firmware/lcd/screens/AScreen.h"
#include "firmware/lcd/widgets/AScreenGauge.h"
#include "firmware/lcd/widgets/AScreenHeaderMixin.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenText.h"

#include <string>

// The screen of export mode: the header " EXPORT", a panel with the exported object's name and
// a panel with the progress text, the label "Progress" and the progress bar.
class AExportScreen : public AScreen, public AScreenHeaderMixin
{
public:
    AExportScreen();
    ~AExportScreen() override;

    void SetObjectName(const std::string& name);
    // Erases the previous text first.
    void SetProgressText(const std::string& text);
    // Limited to 0 to 1.
    void SetProgressBar(float fraction);

    void Display(ADisplay& display) override;

    const AScreenText& ObjectName() const { return fObjectName; }
    const AScreenText& ProgressText() const { return fProgressText; }
    const AScreenText& ProgressLabel() const { return fProgressLabel; }
    const AScreenGauge& ProgressBar() const { return fProgressBar; }
    const AScreenRect& NamePanel() const { return fNamePanel; }
    const AScreenRect& ProgressPanel() const { return fProgressPanel; }

private:
    AScreenRect fNamePanel;
    AScreenText fObjectName;
    AScreenRect fProgressPanel;
    AScreenText fProgressText;
    AScreenText fProgressLabel;
    AScreenGauge fProgressBar;
};
