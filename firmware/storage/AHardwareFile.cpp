#include "firmware/storage/AHardwareFile.h"

#include <cctype>

namespace
{
    std::string MakePathConsistent(std::string path)
    {
        for (char& c : path)
        {
            if (c == '\\')
                c = AHardwareFile::kPathDelimiter;
        }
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
    if (a.GetFilesystem() != b.GetFilesystem())
        return false;
    const std::string& left = a.GetRelativePath();
    const std::string& right = b.GetRelativePath();
    if (left.size() != right.size())
        return false;
    for (std::string::size_type i = 0; i < left.size(); ++i)
    {
        if (std::tolower(static_cast<unsigned char>(left[i])) != std::tolower(static_cast<unsigned char>(right[i])))
            return false;
    }
    return true;
}

bool operator!=(const AHardwareFile& a, const AHardwareFile& b)
{
    return !(a == b);
}

std::ostream& operator<<(std::ostream& stream, const AHardwareFile& file)
{
    return stream << " AHardwareFile: " << file.GetRelativePath() << " " << file.GetFilesystem().GetName();
}
