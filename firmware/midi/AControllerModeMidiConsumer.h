#pragma once

#include "firmware/core/events/AFirmwareEvent.h"
#include "firmware/midi/AMidiInputConsumer.h"

#include <cstdint>

// Controller mode: a MIDI control surface works the front panel. Every panel button has an
// NRPN number; the surface selects it with controller 98 and reports a press (value > 0) or
// release (0) with controller 38. They become the events the panel makes. Controller 1 is live
// modulation; controller 6 sets the data-dial speed and clears held modifiers. Always active, on
// every channel. Used on the polling thread only.
class AControllerModeMidiConsumer : public AMidiInputConsumer
{
public:
    enum TnButtonNrpn : int32_t
    {
        kNrpnPadFirst = 1,
        kNrpnPadLast = 13,
        kNrpnBankUp = 14,
        kNrpnBankDown = 15,
        kNrpnSeekToBeginning = 16,
        kNrpnSeekBackward = 17,
        kNrpnSeekForward = 18,
        kNrpnRecord = 19,
        kNrpnStop = 20,
        kNrpnPlay = 21,
        kNrpnSongMode = 22,
        kNrpnPatternMode = 23,
        kNrpnKitMode = 24,
        kNrpnInstrumentMode = 25,
        kNrpnFreak = 26,
        kNrpnDelay = 27,
        kNrpnReverb = 28,
        kNrpnCompEq = 29,
        kNrpnTrackFirst = 31,
        kNrpnTrackLast = 40,
        kNrpnMuteUp = 41,
        kNrpnSoloUp = 42,
        kNrpnMixxMode = 43,
        kNrpnTempo = 44,
        kNrpnRoll = 45,
        kNrpnHold = 46,
        kNrpnSampleMode = 47,
        kNrpnCursorDial = 48,
        kNrpnDataDial = 49,
        kNrpnMuteDown = 50,
        kNrpnSoloDown = 51,
        kNrpnEditUp = 52,
        kNrpnSave = 53,
        kNrpnExit = 54,
        kNrpnUndo = 55,
        kNrpnInsertCopy = 56,
        kNrpnDelete = 57,
        kNrpnExportMode = 58,
        kNrpnArrowLeft = 61,
        kNrpnArrowRight = 62,
        kNrpnCursorButton = 65,
        kNrpnDataButton = 66,
        kNrpnClearModifiers = 67,
        kNrpnEditDown = 68,
        kNrpnCursorStep = 69,
        kNrpnDataStep = 70,
        kNrpnHoldToggle = 71
    };

    struct EventMapEntry
    {
        TnButtonNrpn nrpn;
        FirmwareEventType event;
        bool operator==(int number) const { return nrpn == number; }
    };
    static const EventMapEntry kEventMap[19];

    AControllerModeMidiConsumer();
    ~AControllerModeMidiConsumer() override;

    void HandleMidiEvent(const PmEvent* event) override;
    // Controllers 1, 6, 38 and 98: this consumer makes events of them, MIDI input does not.
    static bool HandlesControlEventData(uint32_t controller);

    void HandlePad(uint32_t value);
    void HandleTrack();
    void HandleModifierButton(FirmwareEventModifiers modifiers, FirmwareEventType type);
    void HandleDelete(uint32_t value);

    FirmwareEventModifiers HeldModifiers() const { return fHeldModifiers; }

private:
    void HandleButton(uint32_t value);

    int32_t fSelectedNrpn = 0;
    FirmwareEventModifiers fHeldModifiers = 0;
    uint32_t fPendingClearMask = 0;
    uint32_t fDataVelocity = 0;
};
