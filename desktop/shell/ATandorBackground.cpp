/*
 * Keeps one skin list shared by every instance, filled on first need from the stores' "/skins"
 * folders, plus a per-instance index into it and the decoded picture. SetPlazmMode, NextPlazmMode
 * and the broadcast handler all end in AssignPlazmMode, which moves the index, reloads the picture
 * and passes the choice to AFirmwareLink. The constructor, UpdateImage, SetPlazmMode and
 * NextPlazmMode scan first when the list is not yet built. ResetPlazmInfo returns it to that
 * state.
 */
#include "desktop/shell/ATandorBackground.h"

#include "desktop/shell/AFirmwareLink.h"
#include "base/messages/ABroadcaster.h"
#include "base/errors/AImplementationException.h"
#include "base/messages/APlazmModeMessage.h"

#include <algorithm>
#include <cctype>

ATandorBackground::PlazmList ATandorBackground::sPlazmInfo;
bool ATandorBackground::sPlazmInfoInitialized = false;

bool ATandorBackground::AFindPlazmMode::operator()(const PlazmInfo& info) const
{
    return info.name == fMode && info.file.GetFilesystem().GetName() == fPack;
}

ATandorBackground::ATandorBackground() : juce::Component("Tandor background")
{
    setSize(1012, 745);
    // Starts at "none". If an earlier instance already scanned, the index stays at the size, so
    // this instance shows nothing until a skin is chosen. Otherwise the scan below sets it to 0.
    fCurrentPlazm = sPlazmInfo.size();
    // Decoded pictures stay in JUCE's image cache for 20 seconds after their last use.
    juce::ImageCache::setCacheTimeout(20000);
    ABroadcaster::AddListenerForMessage(kMsgPlazmMode, this);
    if (!sPlazmInfoInitialized)
        InitializePlazmInfo();
}

ATandorBackground::~ATandorBackground()
{
    ABroadcaster::RemoveListener(this);
}

void ATandorBackground::InitializePlazmInfo()
{
    sPlazmInfo.clear();
    // One entry per file, in the order FilesInAllStores returns them; the View menu numbers its
    // items in this same order.
    for (const AHardwareFile& file : AFirmwareLink::FilesInAllStores("/skins", "png;jpg"))
        sPlazmInfo.push_back(PlazmInfo{ConstructPlazmName(file), file});
    fCurrentPlazm = 0;
    sPlazmInfoInitialized = true;
    // An empty scan broadcasts nothing and leaves the index at 0, which then equals the size and
    // means no skin.
    if (!sPlazmInfo.empty())
        ABroadcaster::BroadcastMessage(
            kMsgPlazmMode, AEnvelope(new APlazmModeMessage(sPlazmInfo.front().file.GetFilesystem().GetName(),
                                                           sPlazmInfo.front().name)));
}

// Worked trace: "skins/dark/NIGHT.Blue.PNG" keeps "NIGHT.Blue.PNG" after the last slash, loses
// ".PNG" at the last dot, becomes "night.blue", then "Night.blue".
std::string ATandorBackground::ConstructPlazmName(const AHardwareFile& file)
{
    const std::string& path = file.GetRelativePath();
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!name.empty())
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

void ATandorBackground::UpdateImage()
{
    if (!sPlazmInfoInitialized)
        InitializePlazmInfo();
    // With no current skin the previous picture is kept.
    if (fCurrentPlazm >= sPlazmInfo.size())
        return;
    const juce::File file(sPlazmInfo[fCurrentPlazm].file.GetAbsolutePath());
    // Skins may come from a card: a file that is not a readable picture leaves the panel plain.
    fImage = file.existsAsFile() ? juce::ImageCache::getFromFile(file) : juce::Image();
}

void ATandorBackground::AssignPlazmMode(PlazmList::const_iterator position)
{
    // An end iterator gives the size, which wraps to 0.
    fCurrentPlazm = static_cast<size_t>(position - sPlazmInfo.cbegin());
    if (fCurrentPlazm >= sPlazmInfo.size())
        fCurrentPlazm = 0;
    // On an empty list the index is left at 0 and nothing is loaded or stored.
    if (sPlazmInfo.empty())
        return;
    UpdateImage();
    const PlazmInfo& current = sPlazmInfo[fCurrentPlazm];
    AFirmwareLink::SetPlazmMode(current.file.GetFilesystem().GetName(), current.name);
}

void ATandorBackground::SetPlazmMode(const std::string& packName, const std::string& modeName)
{
    if (!sPlazmInfoInitialized)
        InitializePlazmInfo();
    // Only an exact pack and mode match applies; an unknown pair leaves the current skin and
    // picture untouched.
    const auto found = std::find_if(sPlazmInfo.cbegin(), sPlazmInfo.cend(), AFindPlazmMode(packName, modeName));
    if (found != sPlazmInfo.cend())
        AssignPlazmMode(found);
}

void ATandorBackground::NextPlazmMode()
{
    if (!sPlazmInfoInitialized)
        InitializePlazmInfo();
    if (sPlazmInfo.empty())
        return;
    // Example: with 3 skins and current 2, this passes cbegin() + 3, the end, which
    // AssignPlazmMode turns into 0.
    AssignPlazmMode(sPlazmInfo.cbegin() + static_cast<long>(std::min(fCurrentPlazm + 1, sPlazmInfo.size())));
}

void ATandorBackground::CurrentPlazmMode(std::string& pack, std::string& mode) const
{
    // With no current skin the outputs keep whatever the caller put in them.
    if (fCurrentPlazm < sPlazmInfo.size())
    {
        pack = sPlazmInfo[fCurrentPlazm].file.GetFilesystem().GetName();
        mode = sPlazmInfo[fCurrentPlazm].name;
    }
}

ATandorBackground::PlazmList::const_iterator ATandorBackground::PlazmInfoBegin()
{
    return sPlazmInfo.cbegin();
}

ATandorBackground::PlazmList::const_iterator ATandorBackground::PlazmInfoEnd()
{
    return sPlazmInfo.cend();
}

void ATandorBackground::ResetPlazmInfo()
{
    sPlazmInfo.clear();
    sPlazmInfoInitialized = false;
}

void ATandorBackground::ListenerMessage(const MessageInfo& info)
{
    // Every other message id is ignored.
    if (info.fId != kMsgPlazmMode)
        return;
    try
    {
        APlazmModeMessage message;
        if (!info.fEnvelope.GetMessage(message))
            throw AImplementationException("Envelope did not contain requested type.");
        std::string pack;
        std::string mode;
        message.PlazmMode(pack, mode);
        SetPlazmMode(pack, mode);
    }
    catch (...)
    {
        // Any failure, including an envelope without this message, only reloads the current skin's
        // picture.
        UpdateImage();
    }
}

void ATandorBackground::paint(juce::Graphics& g)
{
    // Painting never scans the stores: the list is made when the background is built.
    g.fillAll(juce::Colours::black);
}
