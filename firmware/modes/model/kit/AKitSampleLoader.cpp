/*
 * Checks and loads the sample of one kit layer. Acceptable refuses a kind the loader cannot read,
 * and refuses a path that leaves its store. Load then confirms the store is mounted and reads the
 * file through ASampleFile. Each refusal or failure is reported where it is found, as one Report
 * line on standard error, so the caller only tests the boolean or the empty pointer.
 */
#include "firmware/modes/model/kit/AKitSampleLoader.h"

#include "engine/samples/Sample.h"
#include "base/errors/AFileException.h"
#include "base/files/ASampleFile.h"

#include <iostream>

bool AKitSampleLoader::PathStaysInStore(const std::string& relativePath)
{
    if (relativePath.empty() || relativePath.front() == '/' || relativePath.find('\0') != std::string::npos)
        return false;
    std::string::size_type begin = 0;
    // Walks the components between slashes. The condition is begin <= size so that a trailing
    // slash still yields one last empty component, and begin = size + 1 ends the walk. Example
    // "a/../b": the components are "a", then "..", which is refused.
    while (begin <= relativePath.size())
    {
        std::string::size_type end = relativePath.find('/', begin);
        if (end == std::string::npos)
            end = relativePath.size();
        // Only a component that is exactly ".." matches. "..x" and "..." compare unequal and pass.
        if (relativePath.compare(begin, end - begin, "..") == 0)
            return false;
        begin = end + 1;
    }
    return true;
}

bool AKitSampleLoader::Acceptable(const AHardwareFile& file, const std::string& kitName, int note)
{
    // An unreadable kind is refused without a report; only a path that leaves its store is
    // reported.
    if (!ASampleFile::CanLoad(file))
        return false;
    if (!PathStaysInStore(file.GetRelativePath()))
    {
        Report(kitName, note, file, "the path leaves its store and is refused");
        return false;
    }
    return true;
}

boost::shared_ptr<D2Urod::Sample> AKitSampleLoader::Load(const AHardwareFile& file, const std::string& kitName,
                                                         int note)
{
    // The mount is checked before any read, so the report names the unmounted store rather than a
    // read failure.
    if (!file.IsPresent())
    {
        Report(kitName, note, file, "its store \"" + file.GetFilesystem().GetName() + "\" is not mounted");
        return boost::shared_ptr<D2Urod::Sample>();
    }
    try
    {
        boost::shared_ptr<D2Urod::Sample> sample(D2Urod::Sample::load(ASampleFile(file)));
        // Sample::load may answer null without throwing. That case is reported as an unknown kind,
        // and the null pointer is still returned.
        if (!sample)
            Report(kitName, note, file, "the file is not a sample the program reads");
        return sample;
    }
    catch (const AFileException& exception)
    {
        // The exception text goes out first, followed by the kit and note line from Report.
        std::cerr << exception.what() << "\n";
        Report(kitName, note, file, "the file cannot be read");
        return boost::shared_ptr<D2Urod::Sample>();
    }
}

void AKitSampleLoader::Report(const std::string& kitName, int note, const AHardwareFile& file,
                              const std::string& reason)
{
    std::cerr << "Kit \"" << kitName << "\", note " << note << ": sample \"" << file.GetRelativePath()
              << "\" not loaded, the pad stays silent: " << reason << ".\n";
}
