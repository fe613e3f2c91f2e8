/*
 * Keeps every live controller in a global list and links controllers into a parent-child chain,
 * all guarded by the screen stack's lock. Events pass through actions, the subclass, then the
 * mouse and key defaults. Realtime events and drawing go to the child first. A child is accepted
 * through the mode table's activate member. Deactivation runs child-first, and FinishDeactivate
 * unlinks the controller, tells its parent and deletes it. Saved state nests each child's state in
 * a ChildMode element under the parent's Mode element.
 */
#include "firmware/core/framework/AModeController.h"

#include "firmware/lcd/screens/AScreenManager.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/core/framework/AModeSwitching.h"

#include <tinyxml.h>

#include <algorithm>
#include <vector>

namespace
{
    AScreenManager& Stack()
    {
        return *AScreenManager::Installed();
    }

    // Every controller that exists, guarded by the screen stack's lock. Never destroyed, so a
    // controller that outlives static destruction still finds it.
    std::vector<AModeController*>& LiveControllers()
    {
        static std::vector<AModeController*>* controllers = new std::vector<AModeController*>;
        return *controllers;
    }

    // Linear search, used to check that a pointer still names a controller before touching it
    // after a callback that may have deleted it.
    bool IsLive(const AModeController* controller)
    {
        const std::vector<AModeController*>& live = LiveControllers();
        return std::find(live.begin(), live.end(), controller) != live.end();
    }

    void PostEvent(FirmwareEventType type)
    {
        AFirmwareServices::Post(AFirmwareEvent(type, nullptr, 0, nullptr, kNoModifiers));
    }
}

AModeController::AModeController(MajorMode mode, AModeController* parent)
    : fEditing(false), fBank(0), fChildController(nullptr), fParentController(parent), fModeType(mode)
{
    // The lock is the screen stack's own, so registration and link changes never interleave with
    // Update or HandleRealtimeEvent walking the links.
    AScreenManager::ScopedLock lock(Stack());
    LiveControllers().push_back(this);
}

AModeController::~AModeController()
{
    AScreenManager::ScopedLock lock(Stack());
    std::vector<AModeController*>& live = LiveControllers();
    // Erase-remove drops every entry for this pointer before other controllers' links to it are
    // cleared.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    // A child still leaving behind its prompt, or a parent that kept a refused child, must
    // not reach this controller any more.
    for (AModeController* other : live)
    {
        if (other->fParentController == this)
            other->fParentController = nullptr;
        if (other->fChildController == this)
            other->fChildController = nullptr;
    }
}

bool AModeController::ActiveControllerWithMode(MajorMode mode)
{
    AScreenManager::ScopedLock lock(Stack());
    for (const AModeController* controller : LiveControllers())
    {
        if (controller->fModeType == mode && controller->Active())
            return true;
    }
    return false;
}

void AModeController::SetChildController(AModeController* child)
{
    AScreenManager::ScopedLock lock(Stack());
    fChildController = child;
}

void AModeController::SetParentController(AModeController* parent)
{
    AScreenManager::ScopedLock lock(Stack());
    fParentController = parent;
}

AModeController* AModeController::GetEldestParentController()
{
    AScreenManager::ScopedLock lock(Stack());
    AModeController* eldest = this;
    // Follows parent links to the root, which returns this controller when it has no parent.
    while (eldest->fParentController != nullptr)
        eldest = eldest->fParentController;
    return eldest;
}

void AModeController::SetBank(uint32_t bank)
{
    // Banks run 0-7 and other values are ignored: at bank 7, BankUp calls SetBank(8) and the bank
    // stays 7.
    if (bank <= 7)
        fBank = bank;
}

void AModeController::BankUp()
{
    SetBank(fBank + 1);
}

void AModeController::BankDown()
{
    // At bank 0 nothing changes.
    if (fBank > 0)
        SetBank(fBank - 1);
}

void AModeController::AddAction(AEventAction* action)
{
    fActions.AddAction(action);
}

// ---- Events ----

void AModeController::Activate()
{
    AFirmwareEventHandler::Activate();
}

bool AModeController::HandleEvent(const AFirmwareEvent& event)
{
    // The first handler that returns true consumes the event: actions, then the subclass, then the
    // mouse or key default.
    if (fActions.HandleEvent(event))
        return true;
    if (HandleEventImpl(event))
        return true;
    if (event.Type() == MouseDown)
        return HandleMouseDownEvent(event);
    if (event.Type() == KeyPress)
        return HandleKeyPress(event);
    return false;
}

bool AModeController::HandleRealtimeEvent(const AFirmwareEvent& event)
{
    {
        AScreenManager::ScopedLock lock(Stack());
        // The child sees realtime events first under the lock; only when it declines does this
        // mode's own handler run.
        if (fChildController != nullptr && fChildController->HandleRealtimeEvent(event))
            return true;
    }
    return HandleRealtimeEventImpl(event);
}

bool AModeController::HandleRealtimeEventImpl(const AFirmwareEvent&)
{
    return false;
}

void AModeController::Update(ADisplay& display)
{
    AScreenManager::ScopedLock lock(Stack());
    // Only the deepest child draws; a parent's UpdateImpl is not called while it has a child.
    if (fChildController != nullptr)
        fChildController->Update(display);
    else
        UpdateImpl(display);
}

void AModeController::LoadFileFromBrowse(const AHardwareFile&)
{
}

void AModeController::EditFileFromBrowse(const AHardwareFile&)
{
}

void AModeController::RenameFileFromBrowse(const AHardwareFile&)
{
}

void AModeController::Browse()
{
    PostEvent(BrowseMode);
}

void AModeController::BrowseSamples()
{
    PostEvent(SampleBrowseMode);
}

int AModeController::MaxPropertyIndex() const
{
    // Property indexes run 0-3 unless a subclass overrides this.
    return 3;
}

void AModeController::ScaleDataStepEventInfo(DataInfo*, uint32_t, uint32_t, bool&)
{
}

bool AModeController::ApplyModeState(const TiXmlElement&)
{
    // By default any saved mode state is accepted.
    return true;
}

// ---- Children ----

bool AModeController::WantsChildMode(MajorMode mode)
{
    // Default child modes: System, Browser, Volume and the four bus modes. Any other child is
    // refused unless a subclass overrides this.
    switch (mode)
    {
        case System:
        case Browser:
        case Volume:
        case DelayBus:
        case ReverbBus:
        case FreakBus:
        case CompEqBus:
            return true;
        default:
            return false;
    }
}

bool AModeController::ActivateEffectChild(AModeController* child)
{
    // For effect, system and volume children the default activates the child and accepts it.
    child->Activate();
    return true;
}

bool AModeController::ActivateSystemChild(AModeController* child)
{
    child->Activate();
    return true;
}

bool AModeController::ActivateVolumeChild(AModeController* child)
{
    child->Activate();
    return true;
}

bool AModeController::ActivateBrowseChild(AModeController*)
{
    // Browse, export, kit, mixx, pattern, sample and song children are refused by default.
    return false;
}

bool AModeController::ActivateExportChild(AModeController*)
{
    return false;
}

bool AModeController::ActivateKitChild(AModeController*)
{
    return false;
}

bool AModeController::ActivateMixxChild(AModeController*)
{
    return false;
}

bool AModeController::ActivatePatternChild(AModeController*)
{
    return false;
}

bool AModeController::ActivateSampleChild(AModeController*)
{
    return false;
}

bool AModeController::ActivateSongChild(AModeController*)
{
    return false;
}

bool AModeController::ActivateChildController(AModeController* child)
{
    if (child == nullptr || !WantsChildMode(child->GetModeType()))
        return false; // a child this mode already has keeps its links
    AModeController* previous = nullptr;
    {
        // Links are set before the activate member runs, so the child already has its parent while
        // it activates.
        AScreenManager::ScopedLock lock(Stack());
        previous = fChildController;
        child->fParentController = this;
        fChildController = child;
    }
    bool taken = false;
    const ModeEntry* entry = ModeEntryFor(child->GetModeType());
    // The mode table supplies a member pointer per mode; a missing entry or null member counts as
    // a refusal.
    if (entry != ModeEntriesEnd() && entry->activateChild != nullptr)
        taken = (this->*(entry->activateChild))(child);
    if (!taken)
    {
        // The member may have handed the child on and closed this controller (one bus mode
        // replacing another): touch this controller only while it still exists.
        AScreenManager::ScopedLock lock(Stack());
        if (IsLive(this))
        {
            // A child this mode had before keeps its link.
            if (fChildController == child)
                fChildController = IsLive(previous) && previous->fParentController == this ? previous : nullptr;
            if (child->fParentController == this)
                child->fParentController = nullptr;
        }
    }
    return taken;
}

void AModeController::OnDeleteChildController()
{
    AScreenManager::ScopedLock lock(Stack());
    fChildController = nullptr;
}

void AModeController::DeleteChildController()
{
    AModeController* child = nullptr;
    {
        AScreenManager::ScopedLock lock(Stack());
        // The child is read under the lock but deactivated outside it.
        child = fChildController;
    }
    if (child == nullptr)
        return;
    child->Deactivate(false);
    // The hook is virtual; a subclass can react to the child leaving here.
    OnDeleteChildController();
    AScreenManager::ScopedLock lock(Stack());
    // Checked again because the override need not clear the link.
    if (fChildController == child)
        fChildController = nullptr;
}

void AModeController::RemoveFromAncestry()
{
    AScreenManager::ScopedLock lock(Stack());
    if (fChildController == nullptr)
        return;
    // Detaches the child both ways without deactivating it.
    fChildController->fParentController = nullptr;
    fChildController = nullptr;
}

// ---- Leaving ----

bool AModeController::Deactivate(bool force)
{
    AModeController* child = nullptr;
    {
        AScreenManager::ScopedLock lock(Stack());
        child = fChildController;
    }
    // Children leave first, depth-first, with the same force flag; the child's own result is not
    // used.
    if (child != nullptr)
        child->Deactivate(force);
    AFirmwareEventHandler::Deactivate();
    // The subclass decides whether leaving goes ahead.
    return HandleDeactivate(force);
}

void AModeController::FinishDeactivate()
{
    // The event is posted before this controller unlinks and deletes itself.
    PostEvent(ModeDeactivate);
    RemoveFromAncestry();
    AModeController* parent = nullptr;
    bool tellParent = false;
    {
        AScreenManager::ScopedLock lock(Stack());
        parent = fParentController;
        fParentController = nullptr;
        // A parent that has meanwhile opened another child keeps that child's link.
        tellParent = parent != nullptr && (parent->fChildController == this || parent->fChildController == nullptr);
    }
    if (tellParent)
        parent->OnDeleteChildController();
    // The controller must live on the heap, and callers must not use it after this returns.
    delete this;
}

// ---- Mode state ----

void AModeController::WriteState(TiXmlElement& element)
{
    AModeController* child = GetChildController();
    if (child == nullptr)
        return;
    // Child state is nested only under an existing Mode element, so a subclass has to write its
    // Mode element before calling this.
    TiXmlElement* mode = element.FirstChildElement("Mode");
    if (mode == nullptr)
        return;
    TiXmlElement childMode("ChildMode");
    child->WriteState(childMode);
    // A child that keeps no state leaves no empty element: restoring would refuse it.
    if (childMode.FirstChild() != nullptr)
        mode->InsertEndChild(childMode);
}

bool AModeController::ApplyState(const TiXmlElement& element)
{
    const TiXmlElement* mode = element.FirstChildElement("Mode");
    if (mode == nullptr)
        return false;
    // The mode's own state is applied before its child is reopened.
    ApplyModeState(*mode);
    const TiXmlElement* childMode = mode->FirstChildElement("ChildMode");
    if (childMode == nullptr)
        return true;
    const TiXmlElement* savedChild = childMode->FirstChildElement("Mode");
    if (savedChild == nullptr)
        return false;
    const char* name = savedChild->Attribute("name");
    // An unknown name becomes NoMode, except "Effects", which picks the effect mode from the bus
    // attribute (empty when absent).
    MajorMode kind = name != nullptr ? ModeWithName(name) : NoMode;
    if (kind == NoMode && name != nullptr && std::string(name) == "Effects")
    {
        const char* bus = savedChild->Attribute("bus");
        kind = AModeSwitching::EffectModeForBusName(bus != nullptr ? bus : "");
    }
    AModeSwitching* switching = AModeSwitching::Installed();
    // Opening the saved child mode goes through mode switching; if that fails, the whole restore
    // fails.
    if (!switching->SetMode(kind, true))
        return false;
    // A refused child leaves this mode on top: its state is not this mode's.
    AModeController* topmost = switching->TopmostModeController();
    if (topmost == nullptr || topmost == this || topmost->GetModeType() != kind)
        return false;
    // Recursion lets the child restore its own ChildMode in turn, so a chain of any depth comes
    // back one level at a time.
    return topmost->ApplyState(*childMode);
}
