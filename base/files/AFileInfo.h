#pragma once

#include <string>

// One entry of a folder listing: its name, without any path.
class AFileInfo
{
public:
    explicit AFileInfo(const std::string& name);

    const std::string& Name() const { return fName; }

private:
    std::string fName;
};
