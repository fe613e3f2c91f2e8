#pragma once

#include "firmware/lcd/widgets/AScreenHeader.h"

#include <string>

// The second base of every mode screen: gives it the header bar at (0, 0, width, 29) and
// forwards the usual calls. The screen draws the header from its own Display (Header().Draw).
class AScreenHeaderMixin
{
public:
    AScreenHeaderMixin(int width, AScreenWidget* parent);
    virtual ~AScreenHeaderMixin();

    void SetTitle(const std::string& title);
    void SetHeaderModeIcon(const std::string& name);
    void SetHeaderLocation(const AFilesystem& filesystem);
    AFilesystem HeaderLocation() const;
    AFilesystem NextHeaderLocation();
    AFilesystem PreviousHeaderLocation();

    AScreenHeader& Header() { return fHeader; }
    const AScreenHeader& Header() const { return fHeader; }

    static constexpr int kHeaderHeight = 29;

protected:
    AScreenHeader fHeader;
};
