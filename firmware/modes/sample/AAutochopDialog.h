#pragma once

#include "firmware/lcd/screens/AModalDialog.h"
#include "firmware/lcd/widgets/AScreenHeaderMixin.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/modes/sample/AWaveDisplay.h"
#include "firmware/modes/sample/AutochopData.h"

#include <boost/shared_ptr.hpp>

class AModeController;

// The autochop dialog: the sample to chop as a waveform with a marker at every detected beat;
// the pads play the chops; F4 ("OK") hands the beats to the caller, F3 ("Cancel") and Exit
// drop them. So far the beats are found once, with the detector's default settings, when the
// dialog opens; the sensitivity and frequency controls and the background detection join this
// class.
//
// Opened with Autochop, it owns itself and deletes itself when it ends, after one call of the
// caller's callback, which takes the data over.
class AAutochopDialog : public AModalDialog, public AScreenHeaderMixin
{
public:
    typedef void (*Callback)(bool ok, AModeController* controller, AutochopData* data);

    // Opens the dialog on the data's sample; false (nothing shown) without data.
    static bool Autochop(Callback callback, AModeController* controller, AutochopData* data);

    AAutochopDialog();
    ~AAutochopDialog() override;

    void SetSample(const boost::shared_ptr<D2Urod::Sample>& sample);
    void SetCallback(Callback callback, AModeController* controller, AutochopData* data);
    // Shows the dialog, then finds the beats.
    bool Show() override;
    // Finds the data's beats with the default settings and marks them.
    void DetectBeats();

    // F3 and Exit cancel, F4 (or the data button on it) accepts; pads play chops; Stop silences.
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    void Display(ADisplay& display) override;

    const AWaveDisplay& WaveDisplay() const { return fWaveDisplay; }
    const AutochopData* Data() const { return fData; }
    // Moves the chop bank the pads play by `step`, within 0 and the last bank that has chops.
    void HandleBankEvent(int step);
    int Bank() const { return fBank; }

private:
    void HandlePadPress(int pad);

    // Ends with soft key 2 (cancel) or 3 (OK): calls back once and deletes the dialog.
    void End(int button);

    static constexpr int kChopsPerBank = 12;
    static constexpr int kLastBank = 8; // a kit's banks: 0 to 8

    int fBank = 0;
    Callback fCallback = nullptr;
    AModeController* fController = nullptr;
    AutochopData* fData = nullptr;
    boost::shared_ptr<D2Urod::Sample> fSample;
    AScreenRect fBackground;
    AScreenText fInfo;
    AWaveDisplay fWaveDisplay;
};
