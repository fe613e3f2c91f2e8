#pragma once

#include "firmware/lcd/controls/APropertyWidget.h"
#include "firmware/lcd/screens/AScreen.h"
#include "firmware/lcd/widgets/AScreenHeaderMixin.h"
#include "firmware/lcd/widgets/AScreenTable.h"
#include "firmware/lcd/widgets/AScreenText.h"

#include <string>

// The screen of system mode: the " SYSTEM" header, a caption row ("Setting", "Value") and six
// rows of a setting's name and value over label-only soft keys.
class ASystemScreen : public AScreen, public AScreenHeaderMixin
{
public:
    static constexpr int kNumRows = 6;

    ASystemScreen();
    ~ASystemScreen() override;

    void Display(ADisplay& display) override;

    static int NumPropertyRows() { return kNumRows; }
    // Rows 0 (top) to 5; another row throws AImplementationException.
    void SetPropertyName(int row, const std::string& name);
    void SetPropertyValue(int row, const std::string& value);
    void SetPropertyRowIdentifier(int row, int32_t identifier);
    // Selects the row and deselects every soft key.
    void SelectPropertyAtRow(int row, bool select);

    const APropertyWidget& Row(int row) const;
    int SelectedRow() const;
    const AScreenTable<AScreenText, 1, 2>& HeaderTable() const { return fHeaderTable; }

private:
    void LayoutPropertyTableAndHeader();

    AScreenTable<AScreenText, 1, 2> fHeaderTable;
    AScreenTable<APropertyWidget, kNumRows, 1> fPropertyTable;
};
