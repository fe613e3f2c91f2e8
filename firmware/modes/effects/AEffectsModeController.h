#pragma once

#include "firmware/core/AModeController.h"
#include "firmware/core/AModeTitleScreen.h"
#include "base/files/AHardwareFile.h"

#include <string>

class TiXmlElement;

// The effects mode of one effect bus, always a child of the mode that was on top. So far the
// mode's frame (its title, the bus LED, the exit key that closes it through its parent), the
// swap of one bus mode for another, its saved state and the bus switches that work without a
// controller (the firmware's fallback for an effect key pressed alone, its settings and the
// panel), which switch the buses' effects on the effect manager; the presets and their pages
// join this class.
class AEffectsModeController : public AModeController
{
public:
    // The effects mode of the bus of `busMode` (DelayBus to CompEqBus).
    AEffectsModeController(MajorMode busMode, AModeController* parent);
    ~AEffectsModeController() override;

    // The effect names of the bus, joined by ",": its effect on the effect manager ("compEq":
    // the compressor's, then the EQ's); empty for any other name.
    static std::string EffectBusToEffectNames(const std::string& busName);
    // Flips each effect of the named bus on the effect manager, lights the bus LED as the last
    // one now is and broadcasts kMsgEffectBusToggled.
    static void ToggleEffectBus(const std::string& busName);
    // Whether the bus's first effect is on (compEq: the compressor). False for a bus whose
    // plug-in is missing.
    static bool IsBusEnabled(const std::string& busName);

    // The bus and the preset file the mode starts from.
    void SetEffectPreset(const std::string& busName, const AHardwareFile& presetFile);
    // "delay", "reverb", "freak" or "compEq".
    const std::string& BusName() const { return fBusName; }
    const AHardwareFile& PresetFile() const { return fPresetFile; }

    void Activate() override;
    bool HandleDeactivate(bool force) override;
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    void UpdateImpl(ADisplay& display) override;
    bool SelectPagePropertyAtIndex(int index) override;
    int MinPropertyIndex() const override;
    int SelectedPropertyIndex() const override;
    bool SetSelectedProperty(const DataInfo* info, bool relative, bool rotation) override;
    // Another bus's mode takes this one's place above the same parent: the parent closes this
    // mode (not forced, so a changed preset prompts) and is offered the new one. The same bus
    // again, or no parent, is refused.
    bool ActivateEffectChild(AModeController* child) override;
    // A "Mode" element named "Effects" with the bus, then the child's state.
    void WriteState(TiXmlElement& element) override;
    void FinishDeactivate() override;

private:
    std::string fBusName;
    AHardwareFile fPresetFile;
    AModeTitleScreen fScreen;
};
