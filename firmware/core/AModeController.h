#pragma once

#include "firmware/core/AEventActionList.h"
#include "firmware/core/AFirmwareEventHandler.h"

#include <cstdint>

class AEventAction;

// Base of every mode of the device. So far only what the event machinery uses: the mode kind,
// the parent and child links, the editing flag, the event-action list and closing a child.
// The rest of the mode framework (mode table, activation protocol, input handling, state)
// joins this class.
//
// The links are changed on the firmware thread; other threads that follow them hold the
// screen stack's lock.
class AModeController : public AFirmwareEventHandler
{
public:
    enum MajorMode : int32_t
    {
        Song = 0,
        Pattern = 1,
        Mixx = 2,
        Kit = 3,
        Instrument = 4,
        Sample = 5,
        Export = 6,
        System = 7,
        Browse = 8,
        Volume = 9,
        BrowseSamples = 10,
        DelayBus = 11,
        ReverbBus = 12,
        FreakBus = 13,
        CompEqBus = 14,
        NoMode = 16
    };

    AModeController(MajorMode mode, AModeController* parent);
    // Destroys the waiting actions; touches neither links nor screens.
    ~AModeController() override;

    using AFirmwareEventHandler::Deactivate;
    // Leaves the mode; true when it has finished leaving, false when that is still pending.
    virtual bool Deactivate(bool force);
    // Clears the child link.
    virtual void OnDeleteChildController();

    MajorMode GetModeType() const { return fModeType; }
    AModeController* GetParentController() const { return fParentController; }
    AModeController* GetChildController() const { return fChildController; }
    bool IsChildController() const { return fParentController != nullptr; }
    bool IsParentController() const { return fChildController != nullptr; }
    // Follows the parent links up to a controller without a parent (possibly this one).
    AModeController* GetEldestParentController();
    bool Editing() const { return fEditing; }

    // With a child: the child's Deactivate(false), then OnDeleteChildController, then the child
    // link is cleared. Without a child, nothing.
    void DeleteChildController();
    // The controller's own list takes the action.
    void AddAction(AEventAction* action);

protected:
    void SetChildController(AModeController* child) { fChildController = child; }
    void SetParentController(AModeController* parent) { fParentController = parent; }
    AEventActionList& Actions() { return fActions; }

    bool fEditing;

private:
    AEventActionList fActions;
    AModeController* fChildController;
    AModeController* fParentController;
    MajorMode fModeType;
};
