#pragma once

#include <string>

namespace Platform
{
    // Copies a file's content to a new file and never replaces one that is there. The copy is
    // written beside the target, checked against the source's size and only then given the
    // target's name (a hard link where the file system has them, else a rename that refuses to
    // replace); it keeps the source's permissions and is writable by its owner. False with
    // `error` set when the target exists or anything fails; nothing is left behind then.
    bool CopyFileNoReplace(const std::string& source, const std::string& target, std::string& error);

    // Moves a file to a new name and never replaces a file that is there: a rename on the same
    // file system, else copy (as above), then delete the source. A failed copy keeps the
    // source. A target that is the source itself under another spelling (a case-only rename on
    // a case-insensitive volume) is renamed. False with `error` set when the target exists or
    // anything fails; when only the source could not be deleted, both files remain.
    bool MoveFileNoReplace(const std::string& source, const std::string& target, std::string& error);

    // Gives the file `from` the name `to` unless something is there already (a hard link, else
    // a rename that refuses to replace, else a checked rename), then flushes the folders. 0 on
    // success, else the error number (EEXIST when the target exists); `from` is kept then.
    int RenameNoReplace(const std::string& from, const std::string& to);

    // Moves a damaged file aside to "<file>.bad", or "<file>.bad-2", "-3"... when earlier
    // backups are there: each one is kept. The new name, or empty when the file could not be
    // moved (it stays where it was then).
    std::string KeepAsBad(const std::string& path);
}
