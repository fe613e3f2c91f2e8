/*
 * Runs the update check on one background thread. DoCheck starts the thread under a lock. The
 * thread fetches and compares the versions, then posts the result to the message thread. There the
 * dialog is shown modally, but only if the parent window still exists and the version is not on
 * the ignore list. StopCheck, called at shutdown, waits for the thread and then frees it.
 */
#include "desktop/shell/app/Version.h"

#include "desktop/shell/app/ANewVersionDialog.h"
#include "desktop/shell/app/AFirmwareLink.h"
#include "firmware/lcd/screens/About.h"
#include "base/xml/LocalFileMng.h"
#include "base/xml/XmlFile.h"
#include "base/util/Utility.h"

#include <tinyxml.h>

#include <iostream>
#include <memory>
#include <mutex>

namespace
{
    const int kTimeoutMs = 3000;
    // A reply is read up to this many bytes; anything beyond it is ignored.
    const size_t kMaxReplyBytes = 64 * 1024;

    class ACheckThread : public juce::Thread
    {
    public:
        explicit ACheckThread(juce::Component* parent) : juce::Thread("update check"), fParent(parent) {}
        void run() override
        {
            const std::string offered = Version::GetNewVersionFromServer();
            // Checked after the blocking fetch, so nothing is posted once StopCheck has begun.
            if (offered.empty() || threadShouldExit())
                return;
            // The SafePointer turns null if the window is deleted before the posted call runs.
            juce::Component::SafePointer<juce::Component> parent = fParent;
            juce::MessageManager::callAsync([offered, parent] {
                if (parent != nullptr && !AFirmwareLink::ShouldIgnoreVersion(offered))
                    Version::ReportNewVersionAvailable(offered, parent.getComponent());
            });
        }

    private:
        juce::Component::SafePointer<juce::Component> fParent;
    };

    std::mutex gThreadLock;
    std::unique_ptr<ACheckThread> gThread;
}

juce::URL Version::CheckUrl()
{
    return juce::URL(juce::String("https://") + About::WebHost() + "/version/VizadevOzevor.xml");
}

void Version::DoCheck(juce::Component* parent)
{
    if (!AFirmwareLink::UpdateCheckEnabled())
        return;
    const std::lock_guard<std::mutex> lock(gThreadLock);
    // The finished thread is kept until StopCheck frees it, so only one check happens while the
    // program runs.
    if (gThread != nullptr)
        return;
    gThread = std::make_unique<ACheckThread>(parent);
    gThread->startThread();
}

void Version::StopCheck()
{
    const std::lock_guard<std::mutex> lock(gThreadLock);
    if (gThread == nullptr)
        return;
    // Waits one second longer than the connection time-out, so that a stalled connect can give up
    // on its own first.
    gThread->stopThread(kTimeoutMs + 1000);
    gThread.reset();
}

std::string Version::GetNewVersionFromServer()
{
    auto stream = CheckUrl().createInputStream(
        juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress).withConnectionTimeoutMs(kTimeoutMs));
    if (stream == nullptr)
        return {};
    juce::MemoryBlock reply;
    stream->readIntoMemoryBlock(reply, static_cast<ssize_t>(kMaxReplyBytes));
    return NewerVersionInReply(reply.toString().toStdString(), Utility::VersionString());
}

std::string Version::NewerVersionInReply(const std::string& reply, const std::string& running)
{
    if (reply.empty())
        return {};
    TiXmlDocument document;
    std::string error;
    if (!XmlFile::Parse(reply.data(), reply.size(), document, error))
    {
        std::cerr << "Error checking for new version: " << error << std::endl;
        return {};
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr)
        return {};
    // `running` is passed as the default, so a reply with no Version element yields the running
    // version, which is not newer than itself; the result is then "".
    const std::string offered = D2Urod::LocalFileMng::readXmlString(root, "Version", running, true, false);
    // A version is a short text; anything longer is not one.
    if (offered.size() > 32)
        return {};
    // Two versions that read as versions are compared; anything else is offered nothing.
    Utility::Version runningVersion;
    Utility::Version offeredVersion;
    // Parsing here only rejects text that does not read as a version; the comparison below uses
    // the strings themselves.
    if (!Utility::ParseVersionString(running, runningVersion) || !Utility::ParseVersionString(offered, offeredVersion))
        return {};
    return Utility::VersionLessThan(running, offered) ? offered : std::string();
}

void Version::ReportNewVersionAvailable(const std::string& version, juce::Component* parent)
{
    // The dialog lives on this stack frame and runModal blocks, so its destructor, which applies
    // the skip choice, runs as soon as the window closes.
    ANewVersionDialog dialog(version);
    juce::DialogWindow::LaunchOptions options;
    options.content.setNonOwned(&dialog);
    options.dialogTitle = "Update Available";
    options.dialogBackgroundColour = juce::Colours::black;
    options.componentToCentreAround = parent;
    // Closing with Escape still ends with the dialog destroyed, so the skip choice is kept either
    // way.
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.runModal();
}
