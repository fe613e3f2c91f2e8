#pragma once

#include "base/files/ASampleFile.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>

namespace D2Urod
{
    class Sample;
    class ASampleOperation;
}
class ASamplePropertyHandler;

// The editable sample of sample mode: the engine sample loaded from a sample file, a freshly
// recorded take that stands in for it until saved, and the destructive edits. An edit never
// changes audio in memory: it copies the file to the undo file, has the engine write the edited
// audio into the sample's file, and marks the sample dirty; the caller reloads. One level of
// undo (and, by repeating it, redo) swaps the file with the undo file; a backup taken when the
// sample becomes current lets the user discard all changes.
//
// While a recording is attached, the frame values, the trim values, reload, undo, backup and
// every edit act on the recording; the file identity, the dirty flag, the sends and the view
// belong to the sample itself.
//
// A sample on the factory store is never written: an edit first copies it to a new file of the
// same folder on the user store, which the sample names from then on.
//
// Threads: the firmware event thread (or under its lock).
class ASample
{
public:
    // Loads the file; a file that cannot be loaded leaves the sample without audio.
    explicit ASample(const AHardwareFile& file);
    // Loads the other sample's file anew (no recording, default values).
    ASample(const ASample& other);
    ~ASample();
    ASample& operator=(const ASample&) = delete;

    // ---- Reading ----
    // The engine sample (the recording's while one is attached); empty without audio.
    boost::shared_ptr<D2Urod::Sample> Sample() const;
    ASampleFile File() const;
    std::string Name() const;
    std::string Category() const;
    int SampleRate() const;
    int TotalFrames() const;
    int MaxTrim() const { return TotalFrames(); }
    int TrimStart() const;
    int TrimEnd() const;
    int LoopStartPoint() const;
    int LoopEndPoint() const;
    bool Looped() const;
    unsigned long SizeInBytes() const;
    int FreakSend() const { return fFreakSend; }
    int DelaySend() const { return fDelaySend; }
    int VerbSend() const { return fVerbSend; }
    int ViewMode() const { return fViewMode; }
    int AutoTrimLevel() const;
    // Unsaved changes; never in plug-in mode.
    bool IsDirty() const;
    bool HasRecordingSample() const { return fRecordingSample != nullptr; }
    ASample* RecordingSample() const { return fRecordingSample.get(); }
    // The file may be written and the sample is not the unsaved new sample "NewSample".
    bool Writable() const;
    // "invalid" without audio, else hours:minutes:seconds.hundredths.
    std::string LengthAsString() const;
    std::string TrimStartAsString() const;
    std::string TrimEndAsString() const;
    // System-wide: the input gain in whole decibels (-60 for silence), 1 for 16 bits and 0
    // for 24, and the record configuration (0 stereo, 1 mono).
    int InputGain() const;
    int SamplingBitDepth() const;
    int RecordConfiguration() const;
    static int MinViewMode() { return 0; }
    static int MaxViewMode() { return 1; }
    static std::string FileExtension() { return "wav"; }

    // ---- Setting ----
    // Under the engine's rules: a start below the total and the end, an end at most the total
    // and above the start; other values leave the point as it was.
    void SetTrimStart(int frame);
    void SetTrimEnd(int frame);
    void SetFreakSend(int value) { fFreakSend = value; }
    void SetDelaySend(int value) { fDelaySend = value; }
    void SetVerbSend(int value) { fVerbSend = value; }
    void SetViewMode(int mode) { fViewMode = mode; }
    void SetDirty(bool dirty) { fDirty = dirty; }
    // -100 opens the trim points to the whole sample; another level moves them to the first
    // and last frame that reach it.
    void SetAutoTrimLevel(int level);
    void SetInputGain(int decibels);
    void SetSamplingBitDepth(int value);
    void SetSamplingBitDepth(bool sixteen);
    void SetRecordConfiguration(int configuration);
    void SetSample(D2Urod::Sample* sample);

    // ---- Edits: each throws AFileException when the file cannot be written ----
    void Trim(unsigned start, unsigned end);
    void Trim();
    void AutoTrim();
    void Amplify(float gain);
    void Normalize();
    void Reverse();
    void TimeStretch(float timeRatio, float pitchRatio);

    // ---- Files ----
    void PrepareForUndo();
    // Swaps the file and the undo file when the sample has unsaved changes.
    void Undo();
    // Writes the recording (or the sample) as WAV into the sample's file; false when there was
    // no audio or the file could not be written.
    bool Save(float unused = 1.0f);
    // Reads the file again; throws AFileException "Failed to reload <path>" when it cannot.
    void Reload();
    void Backup();
    // Swaps the file with the backup (when backed up) and inverts the dirty flag.
    void Restore();
    // A new name in memory, with the extension "wav"; keeps the category when the name has none.
    void SetName(const AHardwareFile& file);
    // The file moved into the category, in memory only.
    void SetCategory(std::string category);
    // The file moved (a writable one) or copied (a read-only one) into the category on disk.
    void SetCategoryAndCopy(std::string category);
    void SetWritable();
    // Attaches the take in the file; the sample and the take turn dirty.
    void LoadRecordingSample(const AHardwareFile& file);

    // ---- Property tables ----
    typedef const ASamplePropertyHandler* const* PropertyIterator;
    static PropertyIterator PropertiesBegin();
    static PropertyIterator PropertiesEnd();
    static int PropertiesSize();
    static PropertyIterator TrimPropertiesBegin();
    static PropertyIterator TrimPropertiesEnd();
    static int TrimPropertiesSize();
    // The first handler of that exact name, or the table's end.
    static PropertyIterator PropertyNamed(const std::string& name);
    static PropertyIterator TrimPropertyNamed(const std::string& name);

private:
    void RunEdit(D2Urod::ASampleOperation* operation);
    // A sample on the factory store moves to a file of its own on the user store first.
    void LeaveFactoryStore();
    void SetFile(const ASampleFile& file);
    // Swaps the contents of the sample's file and another through a temporary file beside
    // the sample's file.
    void SwapWith(const ASampleFile& other);

    boost::shared_ptr<D2Urod::Sample> fSample;
    std::unique_ptr<ASample> fRecordingSample;
    ASampleFile fFile;
    bool fDirty = false;
    bool fBackedUp = false;
    int fFreakSend;
    int fDelaySend;
    int fVerbSend;
    int fAutoTrimLevel = -100;
    int fViewMode = 0;
};
