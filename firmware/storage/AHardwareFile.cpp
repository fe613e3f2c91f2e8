#include "firmware/storage/AHardwareFile.h"

#include "firmware/core/Utility.h"

namespace
{
    std::string MakePathConsistent(std::string path)
    {
        path = Utility::ReplaceChars(path, "\\", "/");
        if (!path.empty() && path.front() == AHardwareFile::kPathDelimiter)
            path.erase(0, 1);
        if (!path.empty() && path.back() == AHardwareFile::kPathDelimiter)
            path.pop_back();
        for (std::string::size_type at = path.find("//"); at != std::string::npos; at = path.find("//"))
            path.erase(at, 1);
        return path;
    }
}

AHardwareFile::AHardwareFile() = default;

AHardwareFile::AHardwareFile(const std::string& relativePath, const AFilesystem& filesystem)
    : fRelativePath(MakePathConsistent(relativePath)), fFilesystem(filesystem)
{
}

AHardwareFile::~AHardwareFile() = default;

std::string AHardwareFile::GetAbsolutePath() const
{
    return fFilesystem.GetMountInfo() + kPathDelimiter + fRelativePath;
}

bool operator==(const AHardwareFile& a, const AHardwareFile& b)
{
    return a.GetFilesystem() == b.GetFilesystem() &&
           Utility::LowerCase(a.GetRelativePath()) == Utility::LowerCase(b.GetRelativePath());
}

bool operator!=(const AHardwareFile& a, const AHardwareFile& b)
{
    return !(a == b);
}

std::ostream& operator<<(std::ostream& stream, const AHardwareFile& file)
{
    return stream << " AHardwareFile: " << file.GetRelativePath() << " " << file.GetFilesystem().GetName();
}
