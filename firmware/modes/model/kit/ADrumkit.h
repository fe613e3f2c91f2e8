#pragma once

#include "engine/model/ARefCountedObject.h"
#include "base/messages/BroadcastMessageId.h"
#include "base/files/AHardwareFile.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class TiXmlElement;
namespace tinyxml2
{
    class XMLElement;
}
namespace D2Urod
{
    class Instrument;
    class InstrumentList;
}
struct AutochopData;

// A drum kit, or a single instrument (the same thing kept in the instruments folder): the
// engine's instruments by note number, the kit's file, author, info and whether the kit may
// be saved over its own file.
//
// Reference counted: every constructor leaves the count at 1, the creator's reference; whoever
// keeps a kit beyond a call holds a reference of its own. The kit has no lock: its users
// serialise changes to its contents.
//
// The kit file ("tndk", root "drumkit_info") is written with TinyXML and read with TinyXML-2;
// the same element inside pattern files and saved mode state is read with TinyXML. Sample
// files are referenced by store and a path relative to the store's root.
class ADrumkit : public D2Urod::ARefCountedObject
{
public:
    typedef bool (*CancelPoll)(void* cancelData);

    static const std::string kDrumkitsLocation;   // "/drumkits/"
    static constexpr int kMaxInstruments = 1000;  // read and written at most
    static constexpr int kSampleMaskSize = 96;    // notes a sample mask covers
    static constexpr int kHighestNote = 127;      // instruments live on MIDI notes 0 to 127

    // Empty texts, no instrument list, an empty file record.
    ADrumkit();
    // A deep copy: its own instruments, layers and sample objects (sharing the audio data),
    // the same author, info, writable flag and file, an empty internal name.
    ADrumkit(const ADrumkit& other);
    // Replaces the contents with a deep copy of the other's; the reference count stays.
    ADrumkit& operator=(const ADrumkit& other);
    ~ADrumkit() override;

    // ---- Accessors ----
    D2Urod::InstrumentList* getInstrumentList() const { return fInstrumentList.get(); }
    // Takes ownership (deleting a list held before).
    void setInstrumentList(D2Urod::InstrumentList* list);
    const AHardwareFile& getName() const { return fFile; }
    const AHardwareFile& GetFile() const { return fFile; }
    // Stores the file; an extension other than exactly "tndk" is replaced by "tndk".
    void setName(const AHardwareFile& file);
    const std::string& getAuthor() const { return fAuthor; }
    void setAuthor(const std::string& author) { fAuthor = author; }
    const std::string& getInfo() const { return fInfo; }
    void setInfo(const std::string& info) { fInfo = info; }
    bool getWritable() const { return fWritable; }
    void setWritable(bool writable) { fWritable = writable; }
    // Read from a file cut short: only the instruments before the cut were read. Such a kit is
    // not writable, so the rest of the file is never overwritten by a save in place. Copies are
    // whole kits again.
    bool IsDamaged() const { return fDamaged; }
    // The sample files that are there but could not be read (not a sample, damaged), each once
    // in the order met: their layers stay silent and keep the reference, which a save writes
    // back. Copies and reverts carry them with the layers.
    const std::vector<AHardwareFile>& UnreadableSamples() const { return fUnreadableSamples; }
    bool SampleIsUnreadable(const AHardwareFile& file) const;
    void NoteUnreadableSample(const AHardwareFile& file);
    const std::string& getInternalName() const { return fInternalName; }
    void setInternalName(const std::string& name) { fInternalName = name; }

    // ---- Notes, layers and samples ----
    // The instrument at the note; with `create`, an empty one is made there first (nothing
    // is made on a kit without instrument list or for a note outside 0 to 127). Throws
    // AAllocationException when an instrument cannot be made.
    boost::shared_ptr<D2Urod::Instrument> InstrumentForNote(int note, bool create);
    // Puts the instrument at the note, replacing what was there; its id becomes the note.
    void SetInstrumentForNote(const boost::shared_ptr<D2Urod::Instrument>& instrument, int note);
    // The note has an instrument whose slot `layer` (0 to 15) holds a layer with a loaded sample.
    bool LayerHasSample(int note, int layer);
    // The note has an instrument with at least one layer.
    bool NoteHasLayers(int note);
    // True for a note without instrument, or when one of its layers has a loaded sample.
    bool samplesLoadedForNote(unsigned note);
    // Loads the samples the note's layers lack; true when the note has no instrument or a
    // sample was loaded.
    bool loadSamplesForNote(unsigned note);

    // ---- The kit file ----
    static std::string FileExtension();   // "tndk"
    static std::string RootNodeName();    // "drumkit_info"

    // Appends "name", "author", "info", "writable" and "instrumentList" to the element.
    void WriteState(TiXmlElement* parent) const;
    // Writes the kit to its own file, atomically. False (with the reason in `error`) when
    // the store is not mounted, the file lies in the factory store or writing failed; the
    // file on disk is then unchanged.
    bool SaveKit(std::string* error = nullptr) const;

    // Reads a kit file. Progress goes out as AFloatMessage under `progressId`, from 0 up to 1
    // over every sample; `cancel` (with its data) is asked before each instrument; a sample
    // mask (96 flags by note) leaves the samples of clear notes unloaded. Null when the file
    // cannot be read, is not a kit (the reason in `error`) or the read was cancelled.
    static ADrumkit* load(const AHardwareFile& file, BroadcastMessageId progressId, void* cancelData,
                          CancelPoll cancel, const bool* sampleMask, std::string* error = nullptr);
    // The same from the bytes of a kit file held in memory; the kit takes `file` as its file.
    static ADrumkit* Parse(const char* data, size_t size, const AHardwareFile& file, BroadcastMessageId progressId,
                           void* cancelData, CancelPoll cancel, const bool* sampleMask,
                           std::string* error = nullptr);
    // A kit from a "drumkit_info" element; null only when cancelled.
    static ADrumkit* load(const tinyxml2::XMLElement* element, BroadcastMessageId progressId, void* cancelData,
                          CancelPoll cancel, const bool* sampleMask);
    static ADrumkit* load(const TiXmlElement* element, BroadcastMessageId progressId, void* cancelData,
                          CancelPoll cancel, const bool* sampleMask);

    // Writes the blank-kit template to the file, atomically; never into the factory store.
    // True when written.
    static bool CreateNewDrumkitFile(const AHardwareFile& file);
    // Reloads the contents from the kit's own file; a file that cannot be read leaves the kit
    // as it was (false). The reference count is kept.
    bool Revert();
    // Deletes a kit file; throws AFileException when it cannot (also for the factory store).
    static void removeDrumkit(const AHardwareFile& file);

    // ---- Building from one sound ----
    // Fills the notes first to last (root skipped) with copies of the root's instrument, each
    // layer pitched by the note's distance from the root, within -24 to 24 semitones.
    void DoKeyspan(int root, int first, int last);
    // Fills the notes firstNote to lastNote with slices of the data's sample, one per chop point
    // from firstChop on, put into slot `layer` of a copy of the source note's instrument (of
    // the source instrument itself at the source note).
    void DoAutochop(int source, int layer, const AutochopData* data, int firstChop, int firstNote, int lastNote);
    // Whether slot `layer` of the two notes refers to the same sample file.
    bool LayerHasSameSample(int noteA, int noteB, int layer);

private:
    std::string fInternalName;
    std::unique_ptr<D2Urod::InstrumentList> fInstrumentList;
    std::string fAuthor;
    std::string fInfo;
    bool fWritable = true;
    bool fDamaged = false;
    std::vector<AHardwareFile> fUnreadableSamples;
    AHardwareFile fFile;
};

// A debugging dump of the kit's instruments, layers and samples.
std::ostream& operator<<(std::ostream& stream, ADrumkit& kit);
