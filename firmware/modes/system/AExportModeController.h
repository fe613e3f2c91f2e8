#pragma once

#include "base/files/AFilesystem.h"
#include "base/files/AHardwareFile.h"
#include "base/messages/AListener.h"
#include "firmware/core/events/ATask.h"
#include "firmware/core/framework/AModeController.h"
#include "firmware/core/framework/AModeExporter.h"
#include "firmware/modes/system/export/AExportScreen.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class ACategorizedSaveScreen;
class AExportTarget;
class AExportableModeController;
class APattern;
class AWaitScreen;
class TiXmlElement;
class TiXmlNode;

// Export mode, always a child of the mode whose pattern or song it renders to WAV: as one mix
// (offline), live (recorded while the transport runs), one file per track or one per pad.
// Record arms it, Play runs it, the user names the result and a finishing task moves the
// temporary files ("samples/EXPORT.<name>" on the user store) to their final names.
//
// Threads: everything runs on the firmware thread, except the beat and seek listeners, which
// only ask for a progress refresh there (a Redraw event), and the finishing job on its own
// task thread, whose end is brought back to the firmware thread (the wait screen's end or
// ExportComplete).
class AExportModeController : public AModeController, public AListener, public AModeExporter
{
public:
    enum ExportMode
    {
        kExportModeMixdown = 0,
        kExportModeLive = 1,
        kExportModeTracks = 2,
        kExportModePads = 3
    };

    // One temporary file of a run: the track counted from 1, the pad (note) or -1 for a whole
    // track.
    struct HardwareFileTrackAndPad
    {
        HardwareFileTrackAndPad(const AHardwareFile& file, int track, int pad) : fFile(file), fTrack(track), fPad(pad) {}
        AHardwareFile fFile;
        int fTrack;
        int fPad;
    };

    // The finishing job: names the run's temporary files (or deletes them when the name prompt
    // was cancelled). Runs on the task's thread; touches only its own copies, the disk and a
    // context of its own on the sample list. A file that cannot be moved or deleted is reported
    // (FailureText) and never overwrites another; what could not be moved stays on disk.
    class AFinishExport
    {
    public:
        AFinishExport();
        AFinishExport(const AHardwareFile& exportFile, const std::vector<HardwareFileTrackAndPad>& files,
                      const std::string& name, const std::string& category, const AFilesystem& filesystem,
                      ExportMode mode);

        void operator()(ACancelableTask* task);
        // Copies, then deletes the source; never replaces an existing file.
        static void Move(const AHardwareFile& from, const AHardwareFile& to);

        AHardwareFile CurrentExport() const { return fExport; }
        bool ExportValid() const { return fExportValid; }
        // Empty when everything went right.
        const std::string& FailureText() const { return fFailure; }

    private:
        void Cancelled(ACancelableTask* task);
        void Named(ACancelableTask* task);
        void Fail(const std::string& text);

        std::vector<HardwareFileTrackAndPad> fFiles;
        AHardwareFile fExport;
        AFilesystem fFilesystem;
        std::string fName;
        std::string fCategory;
        ExportMode fExportMode;
        bool fExportValid;
        std::string fFailure;
    };

    static const char* const kPersistentSettingsNode;
    // "Mixdown", "Live", "Tracks", "Pads".
    static const char* ExportModeName(ExportMode mode);
    static constexpr int kNumTracks = 16;
    static constexpr int kNumPads = 96;

    // Built with the topmost mode controller and its mode type; over song or pattern mode it
    // takes its object at once.
    AExportModeController(MajorMode parentMode, AModeController* parent);
    ~AExportModeController() override;

    void Activate() override;
    bool HandleDeactivate(bool immediate) override;
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    void UpdateImpl(ADisplay& display) override;
    bool SelectPagePropertyAtIndex(int index) override;
    int MinPropertyIndex() const override;
    int SelectedPropertyIndex() const override;
    bool SetSelectedProperty(const DataInfo* info, bool relative, bool rotation) override;
    // Sample mode opens over export mode (Edit + Sample).
    bool WantsChildMode(MajorMode mode) override;
    bool ActivateSampleChild(AModeController* child) override;
    // Darkens the "Record" LED, clears the object's end-of-export flag, then the framework's
    // end of leaving.
    void FinishDeactivate() override;
    void ListenerMessage(const MessageInfo& info) override;

    // Which mode and which controller the export reads its object from (0 song, 1 pattern).
    // Named after construction (over Mixx mode), it takes the object then.
    void SetExportedMode(MajorMode mode, AModeController* controller) override;
    MajorMode ExportedMode() const { return fExportedMode; }
    AModeController* ExportedController() const { return fExportedController; }
    AExportableModeController* Exportable() const { return fExportable; }
    // Pattern mode's controller, as the exportable mode it is (null for a controller that is
    // not pattern mode); throws AImplementationException when a song is exported.
    AExportableModeController* PatternController() const;
    // The exported pattern, or null.
    APattern* Pattern() const;

    // Settings node.
    bool ReadPersistentSettings(TiXmlNode& node);
    bool WritePersistentSettings(TiXmlElement& element);
    void UseDefaultSettings();

    // Properties and display.
    void SetExportMode(ExportMode mode);
    void SetExportBitDepth(bool sixteenBit);
    bool SetExportProperty(int index, const DataInfo* info, bool relative);
    void UpdatePropertyInfo(int index);
    void ShowPage();
    bool HandleFunctionButtonPress(int key);

    // Events.
    void HandleRecord();
    bool HandleStop();
    bool HandleSample(const AFirmwareEvent& event);
    void HandleExit();

    // The run.
    void UpdateNumberOfExports();
    bool HandlePlay();
    void HandleNextExport();
    float PercentComplete() const;
    void DisplayProgressStatus();
    void HandleSaveExport(const AHardwareFile& proposal);
    static void SaveExportCallback(const std::string& name, const std::string& group, const AFilesystem& store,
                                   void* controller, void*);
    void DoSaveExportCallback(const std::string& name, const std::string& group, const AFilesystem& store);

    // What the mode shows and holds.
    ExportMode GetExportMode() const { return fExportMode.load(); }
    bool Export16Bit() const { return fExport16Bit; }
    bool RecordArmed() const { return fRecordArmed; }
    bool Exporting() const { return fExporting.load(); }
    int NumberOfExports() const { return fNumberOfExports.load(); }
    const std::vector<HardwareFileTrackAndPad>& Exports() const { return fExports; }
    const AHardwareFile& ExportFile() const { return fExportFile; }
    bool LastExportValid() const { return fLastExportValid; }
    // The name prompt is up; the finishing task has not ended yet.
    bool Naming() const { return fSaveScreen != nullptr; }
    bool Finishing() const { return fFinishing; }
    const AExportScreen& Screen() const { return fScreen; }

private:
    // Steps of taking the object: bit depth, beat listening, solo snapshot, count.
    void TakeExportedObject();
    void SaveSoloMuteState();
    void RevertSoloMuteState();
    void TerminateExportOnLoop(bool terminate);
    void LoadMediaSamples();
    void ControllerStop();
    bool ObjectIsEmpty() const;
    AHardwareFile ObjectFile() const;
    // One export of the run (the driver); false when the engine could not take it.
    bool Play();
    // The prompt's proposal after a Tracks or Pads run.
    AHardwareFile RunProposal() const;
    void RunComplete();
    // Deletes the run's temporary files (a run that cannot go on, or a mode that closes at once).
    void DeleteTemporaryFiles();
    void ShowFinishingWait();
    static void FinishingWaitEnded(bool ok, void* controller, void*);
    // The end of the finishing job, on the firmware thread.
    void CompleteExport();
    // Lets go of a name prompt or wait screen still showing (the mode closes at once).
    void ReleaseDialogs();

    int fSelectedPropertyIndex = 0;
    AExportScreen fScreen;
    int fTrackIndex = 0;
    int fPadIndex = 0;
    std::vector<HardwareFileTrackAndPad> fExports;
    std::atomic<int> fNumberOfExports{1};
    std::atomic<ExportMode> fExportMode{kExportModeMixdown};
    bool fExport16Bit = true;
    bool fRecordArmed = false;
    MajorMode fExportedMode;
    AModeController* fExportedController = nullptr;
    AExportableModeController* fExportable = nullptr;
    AExportTarget* fTarget = nullptr;
    std::unique_ptr<AExportTarget> fOwnedTarget;
    std::atomic<bool> fExporting{false};
    // The object's length in ticks, taken when a run starts.
    std::atomic<long> fRunTicks{0};
    AHardwareFile fExportFile;
    bool fLastExportValid = false;
    bool fDeactivateWhenFinished = false;
    bool fObjectTaken = false;
    // A beat or seek asked for a progress refresh on the firmware thread.
    std::atomic<bool> fProgressPending{false};
    // Dialogs this mode has open and whose callbacks point at it.
    ACategorizedSaveScreen* fSaveScreen = nullptr;
    AWaitScreen* fWaitScreen = nullptr;
    bool fFinishing = false;
    std::atomic<bool> fFinishReported{false};
    ATask<AFinishExport> fFinishTask;
};
