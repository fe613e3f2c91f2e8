/*
 * Checks and sets the write permission of a sample file, found at its absolute path without
 * creating any folder.
 */
#include "base/files/ASampleFile.h"

#include "base/errors/AFileException.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string>

bool ASampleFile::IsWritable() const
{
    const std::string path = GetAbsolutePathWithoutCreating();
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
    {
        const std::string text =
            "stat failed, errno: " + std::to_string(errno) + " sample  file: " + path + "\n";
        std::cout << text << std::endl;
        throw AFileException(text);
    }
    // A set write bit is not enough on its own: access then asks for this process, so a 0644 file
    // of another owner gives false.
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    return ::access(path.c_str(), W_OK) == 0;
}

void ASampleFile::SetWritable() const
{
    const std::string path = GetAbsolutePathWithoutCreating();
    if (::chmod(path.c_str(), 0644) != 0)
        throw AFileException("Could not change permissions");
}
