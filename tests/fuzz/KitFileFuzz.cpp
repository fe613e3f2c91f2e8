// The kit file reader, through both XML libraries (the kit file itself is read with TinyXML-2,
// the same element inside pattern files with TinyXML), with a sample mask that loads no
// sample. Whatever the file holds, the values the sampler takes from it stay in range.

#include "FuzzSupport.h"

#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/model/InstrumentList.h"
#include "base/xml/XmlFile.h"
#include "base/messages/BroadcastMessageId.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "base/files/AFilesystem.h"
#include "base/files/AHardwareFile.h"

#include <tinyxml.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
    // Value-initialised to all false, so the parser is asked to load no sample.
    bool gNoSamples[ADrumkit::kSampleMaskSize] = {};
    // One file identity shared by every input, built in LLVMFuzzerInitialize.
    std::unique_ptr<AHardwareFile> gFile;

    // isfinite rejects NaN and infinities before the range test.
    bool Within(float value, float low, float high)
    {
        return std::isfinite(value) && value >= low && value <= high;
    }

    bool AtLeastZero(float value)
    {
        return std::isfinite(value) && value >= 0.0f;
    }

    // A null kit means the input was refused and is not an error. Otherwise the kit is checked and
    // then released.
    void Check(ADrumkit* kit)
    {
        if (kit == nullptr)
            return;
        D2Urod::InstrumentList* list = kit->getInstrumentList();
        // There is at most one instrument per note, from 0 to kHighestNote.
        if (list == nullptr || list->get_size() > static_cast<unsigned>(ADrumkit::kHighestNote) + 1)
            __builtin_trap();
        for (int note = 0; note <= ADrumkit::kHighestNote; ++note)
        {
            const boost::shared_ptr<D2Urod::Instrument> instrument = kit->InstrumentForNote(note, false);
            if (!instrument)
                continue;
            if (!AtLeastZero(instrument->get_volume()) || !AtLeastZero(instrument->get_gain())
                || !AtLeastZero(instrument->get_random_pitch_factor()) || !AtLeastZero(instrument->get_attack())
                || !AtLeastZero(instrument->get_decay()) || !Within(instrument->get_sustain(), 0.0f, 1.0f)
                || !AtLeastZero(instrument->get_release()))
                __builtin_trap();
            // Every effect send level must lie in 0 to 1.
            for (int send = 0; send < D2Urod::Instrument::MAX_FX; ++send)
                if (!Within(instrument->get_fx_level(send), 0.0f, 1.0f))
                    __builtin_trap();
            for (int slot = 0; slot < D2Urod::Instrument::MAX_LAYERS; ++slot)
            {
                const boost::shared_ptr<D2Urod::InstrumentLayer> layer = instrument->get_layer(slot);
                if (!layer)
                    continue;
                // The mask is clear: no sample may have been loaded.
                if (layer->get_sample())
                    __builtin_trap();
                // Velocities, pans and filter values must lie in 0 to 1, and pitch in −24 to 24.
                // Gain must not be negative, nor may either frame index.
                if (!Within(layer->get_start_velocity(), 0.0f, 1.0f) || !Within(layer->get_end_velocity(), 0.0f, 1.0f)
                    || !Within(layer->get_pitch(), -24.0f, 24.0f) || !AtLeastZero(layer->get_gain())
                    || !Within(layer->get_pan_l(), 0.0f, 1.0f) || !Within(layer->get_pan_r(), 0.0f, 1.0f)
                    || !Within(layer->get_filter_cutoff(), 0.0f, 1.0f)
                    || !Within(layer->get_filter_resonance(), 0.0f, 1.0f)
                    || layer->get_start_frame() < 0 || layer->get_end_frame() < 0)
                    __builtin_trap();
            }
        }
        // Releases the kit once its checks pass. A trap above ends the run first.
        kit->ReleaseRef();
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::Quiet();
    // HOME is the temporary folder Quiet made, so the kit file's mount lies there.
    const std::string home = std::getenv("HOME");
    AFilesystem::MountInfo mount;
    mount.fMountPath = home;
    // The kit is named by a path relative to that mount.
    gFile.reset(new AHardwareFile("drumkits/fuzz.tndk", AFilesystem("fuzz-user", "fuzz-user", mount, "")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    // The raw bytes go straight to the kit file route.
    Check(ADrumkit::Parse(text, size, *gFile, kMsgKitLoadProgress, nullptr, nullptr, gNoSamples));

    TiXmlDocument document;
    std::string error;
    // The same bytes go through the second route only when they parse and hold an element with the
    // kit's root name.
    if (XmlFile::Parse(text, size, document, error))
    {
        if (const TiXmlElement* root = document.FirstChildElement(ADrumkit::RootNodeName().c_str()))
            Check(ADrumkit::load(root, kMsgKitLoadProgress, nullptr, nullptr, gNoSamples));
    }
    return 0;
}
