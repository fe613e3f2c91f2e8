/*
 * Shows one file as a list row: SetFile takes the icon of the file's store and its name without
 * category, leaving both empty for kInvalidFile, and SetFileInfo sets icon then text on the base
 * widget; Name reads that text back.
 */
#include "firmware/storage/AFileWidget.h"

#include "base/files/ASampleFile.h"
#include "base/files/AHardwareFile.h"

AFileWidget::AFileWidget() = default;

AFileWidget::AFileWidget(const ARect& bounds, AScreenWidget* parent) : AIconAndText(bounds, parent)
{
}

AFileWidget::~AFileWidget() = default;

AFileWidget& AFileWidget::operator=(const AFileWidget& other)
{
    AIconAndText::operator=(other);
    return *this;
}

void AFileWidget::SetFile(const AHardwareFile& file)
{
    const AImage* icon = nullptr;
    std::string text;
    if (file != AHardwareFile::kInvalidFile)
    {
        icon = file.GetFilesystem().LocationImage();
        text = file.GetNameWithoutCategory();
    }
    SetFileInfo(icon, text);
}

void AFileWidget::SetFile(const ASampleFile& file)
{
    // The cast picks the hardware-file overload, so a sample file is shown exactly like its
    // AHardwareFile part instead of calling itself again.
    SetFile(static_cast<const AHardwareFile&>(file));
}

void AFileWidget::SetFileInfo(const AImage* icon, const std::string& text)
{
    SetIcon(icon);
    SetText(text);
}

const std::string& AFileWidget::Name() const
{
    return Text();
}
