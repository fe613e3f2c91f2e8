#pragma once

#include "engine/model/ARefCountedObject.h"
#include "firmware/storage/AHardwareFile.h"

#include <boost/shared_ptr.hpp>

#include <memory>

namespace D2Urod
{
    class Instrument;
    class InstrumentList;
}

// A drum kit: the engine's instruments by note number and the kit's file. So far what the
// engine facade uses.
class ADrumkit : public D2Urod::ARefCountedObject
{
public:
    static const int kHighestNote = 127;   // instruments live on MIDI notes 0 to 127

    // No instrument list, an empty file record.
    ADrumkit();
    ~ADrumkit() override;

    ADrumkit(const ADrumkit&) = delete;
    ADrumkit& operator=(const ADrumkit&) = delete;

    D2Urod::InstrumentList* getInstrumentList() const { return fInstrumentList.get(); }
    // Takes ownership (deleting a list held before).
    void setInstrumentList(D2Urod::InstrumentList* list);
    const AHardwareFile& getName() const { return fFile; }
    void setName(const AHardwareFile& file) { fFile = file; }

    // The instrument at the note; with `create`, an empty one is made there first (nothing
    // is made on a kit without instrument list or for a note outside 0 to 127).
    boost::shared_ptr<D2Urod::Instrument> InstrumentForNote(int note, bool create);

    // Deletes a kit file; throws AFileException when it cannot.
    static void removeDrumkit(const AHardwareFile& file);

private:
    std::unique_ptr<D2Urod::InstrumentList> fInstrumentList;
    AHardwareFile fFile;
};
