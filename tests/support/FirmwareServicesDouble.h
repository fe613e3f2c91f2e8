/*
 * Keeps in public fields everything asked of the installed AFirmwareServices, so a test can check
 * it afterwards, and answers from fields the test sets beforehand. Construction remembers the
 * services installed before it and then installs itself. Destruction uninstalls it, puts those
 * earlier services back and frees the data of the events still held in fPosted and fRealtime.
 * Calls only record, except RunOnEventThread, which runs the call at once.
 */
#pragma once

#include "firmware/core/events/AFirmwareServices.h"
#include "base/files/AHardwareFile.h"

#include <map>
#include <string>
#include <vector>

// A stand-in for the firmware object's services: records what is asked of it and installs
// itself for as long as it lives (the services it replaced come back afterwards). Posted and
// offered events are kept with their payloads until the double goes, unless a test takes them.
class FirmwareServicesDouble : public AFirmwareServices
{
public:
    FirmwareServicesDouble() : fPrevious(AFirmwareServices::Installed()) { AFirmwareServices::Install(this); }
    ~FirmwareServicesDouble() override
    {
        AFirmwareServices::Uninstall(this);
        // The earlier services come back only when uninstalling left nothing installed; services
        // installed some other way by then are left in place.
        if (fPrevious != nullptr && AFirmwareServices::Installed() == nullptr)
            AFirmwareServices::Install(fPrevious);
        for (const AFirmwareEvent& event : fPosted)
            AFirmwareEvent::DeallocateData(event);
        for (const AFirmwareEvent& event : fRealtime)
            AFirmwareEvent::DeallocateData(event);
    }
    FirmwareServicesDouble(const FirmwareServicesDouble&) = delete;
    FirmwareServicesDouble& operator=(const FirmwareServicesDouble&) = delete;

    bool AddEvent(const AFirmwareEvent& event) override
    {
        fPosted.push_back(event);
        return true;
    }
    bool OpenWaitScreen(const std::string& message, int eventType) override
    {
        fWaits.push_back(message);
        fWaitEvents.push_back(eventType);
        // The message and event type are recorded either way; setting fWaitScreensOpen to false
        // makes the open report failure.
        return fWaitScreensOpen;
    }
    void HandleRealtimeEvent(const AFirmwareEvent& event) override { fRealtime.push_back(event); }
    bool ShowNote(const std::string& note) override
    {
        fNotes.push_back(note);
        return true;
    }
    void SlaveToExternalTempo(bool on) override { fFollowingExternalTempo = on; }
    void SendClock(bool on) override { fSendingClock = on; }
    void ForceRedraw(bool) override { ++fRedraws; }
    void RefreshDisplay() override { ++fRefreshes; }
    void RunOnEventThread(AFirmwareEvent::Call call) override
    {
        ++fCallsRun;
        // An empty call is counted but not invoked, and a non-empty one runs on the calling thread
        // before this returns.
        if (call)
            call();
    }
    bool HandleKeyPress(const AFirmwareEvent&) override
    {
        ++fKeyPresses;
        // Every press is counted; with fTakesKeys left false the press is reported as not handled.
        return fTakesKeys;
    }
    bool ExternalInputEnabled() const override { return fExternalInput; }
    // Each call flips what ExternalInputEnabled reports, so two calls give back the starting
    // value.
    void HandleThru() override { fExternalInput = !fExternalInput; }
    void SetEffectPresetFile(const std::string& busName, const AHardwareFile& file) override
    {
        // A later file for the same bus name replaces the earlier one.
        fEffectPresets[busName] = file;
    }

    std::vector<AFirmwareEvent> fPosted;
    std::vector<AFirmwareEvent> fRealtime;
    std::vector<std::string> fWaits;
    std::vector<int> fWaitEvents;
    std::vector<std::string> fNotes;
    std::map<std::string, AHardwareFile> fEffectPresets;
    bool fWaitScreensOpen = true;
    bool fTakesKeys = false;
    bool fExternalInput = false;
    bool fFollowingExternalTempo = false;
    bool fSendingClock = false;
    int fRedraws = 0;
    int fRefreshes = 0;
    int fCallsRun = 0;
    int fKeyPresses = 0;

private:
    AFirmwareServices* fPrevious;
};
