#pragma once

#include "base/messages/AListener.h"
#include "firmware/core/events/AFirmwareEvent.h"
#include "firmware/core/events/ATask.h"
#include "firmware/lcd/controls/AScreenControlListener.h"
#include "firmware/lcd/controls/AScreenNumericControl.h"
#include "firmware/lcd/screens/AModalDialog.h"
#include "firmware/lcd/widgets/AScreenGauge.h"
#include "firmware/lcd/widgets/AScreenHeaderMixin.h"
#include "firmware/lcd/widgets/AScreenMultilineText.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/lcd/widgets/ASelectionOrder.h"
#include "firmware/modes/model/sample/ABeatDetector.h"
#include "firmware/modes/model/sample/AWaveDisplay.h"
#include "firmware/modes/model/sample/AutochopData.h"

#include <boost/shared_ptr.hpp>

#include <array>
#include <memory>
#include <mutex>

class AModeController;

// The autochop dialog: the sample to chop as a waveform with a marker at every detected beat,
// a sensitivity and a frequency gauge that restart the detection on every change, and a chop
// bank; the pads play the chops; F4 ("OK") hands the beats to the caller, F3 ("Cancel") and
// Exit drop them.
//
// Detection runs on a task thread of its own. Its completion is handed to the firmware thread
// (a Redraw event); only there do the results reach the dialog's data and markers. Restarting
// and ending wait for the job's thread, which never waits for the firmware thread.
//
// Opened with Autochop, it owns itself and deletes itself when it ends, after one call of the
// caller's callback, which takes the data over.
class AAutochopDialog : public AModalDialog,
                        public AScreenControlListener,
                        public AScreenHeaderMixin,
                        public AListener
{
public:
    typedef void (*Callback)(bool ok, AModeController* controller, AutochopData* data);

    // The detection job: a beat detector over its own copy of the data.
    class ABeatDetectionFunctor : public ABeatDetector
    {
    public:
        ABeatDetectionFunctor();
        // Takes the data over; the detector follows the data sample's rate, then the settings.
        ABeatDetectionFunctor(AutochopData* data, float sensitivity, float frequency);
        ABeatDetectionFunctor(const ABeatDetectionFunctor& other);
        ABeatDetectionFunctor& operator=(const ABeatDetectionFunctor& other);
        ~ABeatDetectionFunctor();

        AutochopData* Data() const { return fData.get(); }
        // Collects the beats of the data's sample into the data, asking the task every 512
        // frames whether to stop.
        void operator()(ACancelableTask* task);

    private:
        std::unique_ptr<AutochopData> fData;
    };

    static constexpr int kNumProps = 3;
    static constexpr long kBankControlId = -3;
    static constexpr long kSensitivityGaugeId = -2;
    static constexpr long kFrequencyGaugeId = -1;

    // Opens the dialog on the data's sample; false (nothing shown) without data.
    static bool Autochop(Callback callback, AModeController* controller, AutochopData* data);

    AAutochopDialog();
    ~AAutochopDialog() override;

    void SetSample(const boost::shared_ptr<D2Urod::Sample>& sample);
    void SetCallback(Callback callback, AModeController* controller, AutochopData* data);
    // Shows the dialog, then starts the detection.
    bool Show() override;
    // Cancels a running detection and starts a new one with the gauges' settings.
    void DetectBeats();
    // Sets the sensitivity gauge and restarts the detection.
    void SetSensitivity(float sensitivity);
    void ClearSample();

    bool HandleEventImpl(const AFirmwareEvent& event) override;
    void ScreenControlChanged(float newValue, float delta, std::string controlIdentifier) override;
    // The detection's completion, on the task's thread.
    void ListenerMessage(const MessageInfo& info) override;
    void Display(ADisplay& display) override;

    // The detector's settings the gauges give: 0..1, and 150..1000 Hz.
    float Sensitivity() const;
    float Frequency() const;
    // Waits until the detection's thread has ended (no time limit; the job always ends).
    void WaitForDetection();

    const AWaveDisplay& WaveDisplay() const { return fWaveDisplay; }
    const AutochopData* Data() const { return fData; }
    // The copy the pads play, its frames set to the last chop played.
    const boost::shared_ptr<D2Urod::Sample>& AuditionSample() const { return fSample; }
    long SelectedProperty() const { return fSelectedProperty; }
    const AScreenNumericControl& BankControl() const { return fBankControl; }
    const AScreenGauge& SensitivityGauge() const { return fSensitivityGauge; }
    const AScreenGauge& FrequencyGauge() const { return fFrequencyGauge; }
    // Moves the chop bank the pads play by `step`, within 0 and the last bank that has chops.
    void HandleBankEvent(int step);
    int Bank() const { return fBank; }

private:
    void HandlePadPress(int pad);
    void SelectPropertyId(long id);
    // The widget of the selected identifier among the cursor's, or null.
    AScreenWidget* SelectedWidget() const;
    void MoveCursor(int step);
    void SetSelectedProperty(const DataInfo* info, bool proportional);
    // Soft key 2 (cancel) or 3 (OK) ends the dialog; the others do nothing.
    void HandleSoftKey(int button);
    // Moves the last finished detection's beats into the data and the markers.
    void ApplyDetection();
    void UpdateBeatPoints();
    // Cancels the job and waits for its thread.
    void StopDetection();

    // Ends with soft key 2 (cancel) or 3 (OK): calls back once and deletes the dialog.
    void End(int button);

    static constexpr int kChopsPerBank = 12;

    int fBank = 0;
    AModeController* fController = nullptr;
    Callback fCallback = nullptr;
    AutochopData* fData = nullptr;
    boost::shared_ptr<D2Urod::Sample> fSample;
    long fSelectedProperty = kSensitivityGaugeId;
    ASelectionOrder fSelectionOrder;
    std::array<AScreenWidget*, 5> fOrder{};

    // A finished detection waiting for the firmware thread.
    std::mutex fFinishedLock;
    std::unique_ptr<AutochopData> fFinished;

    ATask<ABeatDetectionFunctor> fTask;

    AScreenRect fBackground;
    AScreenRect fBankPanel;
    AScreenMultilineText fBankLabel;
    AScreenNumericControl fBankControl;
    AScreenRect fSensitivityPanel;
    AScreenText fSensitivityLabel;
    AScreenGauge fSensitivityGauge;
    AScreenRect fFrequencyPanel;
    AScreenText fFrequencyLabel;
    AScreenGauge fFrequencyGauge;
    AWaveDisplay fWaveDisplay;
};
