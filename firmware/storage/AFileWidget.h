#pragma once

#include "firmware/lcd/widgets/AIconAndText.h"

#include <string>

class AHardwareFile;
class AImage;
class ASampleFile;

// One row of a file list on the LCD: the location icon of the file's store followed by the
// file's name without its category prefix. A row without a file has no icon and no text. The
// cell type of the categorized browse screen's file table.
class AFileWidget : public AIconAndText
{
public:
    // An empty cell (the default cell of a table row).
    AFileWidget();
    AFileWidget(const ARect& bounds, AScreenWidget* parent);
    ~AFileWidget() override;
    // The icon-and-text assignment, as the table requires of its cells.
    AFileWidget& operator=(const AFileWidget& other);

    // Shows the file; AHardwareFile::kInvalidFile clears the row. The icon is copied into the
    // cell, so the file may go right after.
    void SetFile(const AHardwareFile& file);
    void SetFile(const ASampleFile& file);
    // The icon (null for none), then the text; each marks the cell dirty.
    void SetFileInfo(const AImage* icon, const std::string& text);
    // The text shown; empty for a row without a file.
    const std::string& Name() const;
};
