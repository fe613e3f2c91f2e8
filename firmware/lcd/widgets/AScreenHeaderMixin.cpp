/*
 * Gives a screen one AScreenHeader at the top-left, spanning the given width and kHeaderHeight
 * tall, and passes title, mode-icon and location calls straight to it.
 */
#include "firmware/lcd/widgets/AScreenHeaderMixin.h"

AScreenHeaderMixin::AScreenHeaderMixin(int width, AScreenWidget* parent)
    : fHeader(ARect(0, 0, width, kHeaderHeight), parent)
{
}

AScreenHeaderMixin::~AScreenHeaderMixin() = default;

void AScreenHeaderMixin::SetTitle(const std::string& title)
{
    fHeader.SetTitle(title);
}

void AScreenHeaderMixin::SetHeaderModeIcon(const std::string& name)
{
    fHeader.SetMode(name);
}

void AScreenHeaderMixin::SetHeaderLocation(const AFilesystem& filesystem)
{
    fHeader.SetLocation(filesystem);
}

AFilesystem AScreenHeaderMixin::HeaderLocation() const
{
    return fHeader.Location();
}

AFilesystem AScreenHeaderMixin::NextHeaderLocation()
{
    // Returns the selection after stepping.
    return fHeader.NextLocation();
}

AFilesystem AScreenHeaderMixin::PreviousHeaderLocation()
{
    return fHeader.PreviousLocation();
}
