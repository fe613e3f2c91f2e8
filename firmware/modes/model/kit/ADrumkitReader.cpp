/*
 * Builds a new ADrumkit from a kit element of either a TinyXML or a TinyXML-2 tree, both through
 * one set of templates. ReadKit reads the kit fields and counts layers ahead for progress. It then
 * hands each accepted instrument element to ReadInstrument, which hands each layer element to
 * ReadLayer. ReadLayer resolves the sample file and loads it through AKitSampleLoader when the
 * mask wants that note. Every number read passes through fallbacks and clamps, so missing,
 * non-finite or out-of-range values become defaults. Progress goes out as floats from 0 to 1 on
 * fProgressId. The cancel poll is checked before each instrument element.
 */
#include "firmware/modes/model/kit/ADrumkitReader.h"

#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/model/InstrumentList.h"
#include "base/xml/LocalFileMng.h"
#include "engine/samples/Sample.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AEnvelope.h"
#include "base/messages/AFloatMessage.h"
#include "firmware/modes/model/kit/AKitSampleLoader.h"

#include <tinyxml.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

using D2Urod::LocalFileMng;

namespace
{
    const char* const kSampleNodeName = "SampleFile";

    // Releases the caller's reference of a kit that is not handed out.
    struct AKitReleaser
    {
        void operator()(ADrumkit* kit) const
        {
            if (kit != nullptr)
                kit->ReleaseRef();
        }
    };

    float Finite(float value, float fallback)
    {
        return std::isfinite(value) ? value : fallback;
    }

    // Example: Within(1.7, 0, 1, 0.5) gives 1, and Within(NaN, 0, 1, 0.5) gives the fallback 0.5.
    // AtLeastZero(-3, 1) gives 0.
    float Within(float value, float low, float high, float fallback)
    {
        return std::min(high, std::max(low, Finite(value, fallback)));
    }

    float AtLeastZero(float value, float fallback)
    {
        return std::max(0.0f, Finite(value, fallback));
    }

    void DebugLine(const std::string& text)
    {
        std::cerr << text << std::endl;
    }

    std::string Address(const void* pointer)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%p", pointer);
        return text;
    }

    // Element lookups shared by the two libraries.
    template <class Element>
    const Element* Child(const Element* element, const char* name)
    {
        // Null-tolerant, so a missing "instrumentList" makes ReadKit's loop start at null and read
        // no instruments. Next is not null-tolerant and is only called on elements already
        // checked.
        return element != nullptr ? element->FirstChildElement(name) : nullptr;
    }

    template <class Element>
    const Element* Next(const Element* element, const char* name)
    {
        return element->NextSiblingElement(name);
    }

    // These upcasts let the LocalFileMng readers pick the overload for each library's node type.
    const tinyxml2::XMLNode* AsNode(const tinyxml2::XMLElement* element)
    {
        return element;
    }

    const TiXmlNode* AsNode(const TiXmlElement* element)
    {
        return element;
    }

    void ReadFile(const tinyxml2::XMLElement* element, AHardwareFile& file)
    {
        *element >> file;
    }

    void ReadFile(const TiXmlElement* element, AHardwareFile& file)
    {
        *const_cast<TiXmlElement*>(element) >> file;
    }

    template <class Element>
    std::string Text(const Element* element, const char* name, const std::string& fallback)
    {
        return LocalFileMng::readXmlString(AsNode(element), name, fallback);
    }

    template <class Element>
    float Float(const Element* element, const char* name, float fallback)
    {
        return LocalFileMng::readXmlFloat(AsNode(element), name, fallback);
    }

    template <class Element>
    int Int(const Element* element, const char* name, int fallback)
    {
        return LocalFileMng::readXmlInt(AsNode(element), name, fallback);
    }

    template <class Element>
    bool Bool(const Element* element, const char* name, bool fallback)
    {
        return LocalFileMng::readXmlBool(AsNode(element), name, fallback);
    }

    // The note an "instrument" element goes to, or -1 when it is skipped: a missing id, -1,
    // and ids outside the MIDI notes.
    template <class Element>
    int NoteOf(const Element* instrument)
    {
        const int id = Int(instrument, "id", -1);
        return id >= 0 && id <= ADrumkit::kHighestNote ? id : -1;
    }
}

ADrumkitReader::ADrumkitReader(BroadcastMessageId progressId, void* cancelData, ADrumkit::CancelPoll cancel,
                               const bool* sampleMask)
    : fProgressId(progressId), fCancelData(cancelData), fCancel(cancel), fSampleMask(sampleMask)
{
}

ADrumkit* ADrumkitReader::Read(const tinyxml2::XMLElement* element)
{
    return ReadKit(element);
}

ADrumkit* ADrumkitReader::Read(const TiXmlElement* element)
{
    return ReadKit(element);
}

bool ADrumkitReader::Cancelled() const
{
    // Both the poll and its data must be set; with null data, cancellation is off even if a poll
    // is given.
    return fCancel != nullptr && fCancelData != nullptr && fCancel(fCancelData);
}

void ADrumkitReader::Broadcast(float progress) const
{
    ABroadcaster::BroadcastMessage(fProgressId, AEnvelope(new AFloatMessage(progress)));
}

// Example: 4 layers broadcast 0.25, 0.5 and 0.75, and the 4th call sends nothing. With a count of
// 0 nothing is sent, so no division by zero happens.
void ADrumkitReader::Advance()
{
    ++fLayersRead;
    // The last step is the final 1, sent once the whole kit is read.
    if (fLayersRead < fLayerCount)
        Broadcast(static_cast<float>(fLayersRead) / static_cast<float>(fLayerCount));
}

// Uses the same instrument cap, the same NoteOf skip and the same MAX_LAYERS cap as ReadKit and
// ReadInstrument. This keeps the count equal to the number of Advance calls; a change to one must
// be made to both.
template <class Element>
int ADrumkitReader::CountLayers(const Element* list) const
{
    int count = 0;
    int instruments = 0;
    for (const Element* instrument = Child(list, "instrument"); instrument != nullptr;
         instrument = Next(instrument, "instrument"))
    {
        // The pre-increment makes element number kMaxInstruments + 1 end the scan.
        if (++instruments > ADrumkit::kMaxInstruments)
            break;
        if (NoteOf(instrument) < 0)
            continue;
        int layers = 0;
        for (const Element* layer = Child(instrument, "layer"); layer != nullptr && layers < D2Urod::Instrument::MAX_LAYERS;
             layer = Next(layer, "layer"))
            ++layers;
        count += layers;
    }
    return count;
}

template <class Element>
ADrumkit* ADrumkitReader::ReadKit(const Element* element)
{
    std::unique_ptr<ADrumkit, AKitReleaser> kit(new ADrumkit());
    kit->setInternalName(Text(element, "name", std::string()));
    kit->setAuthor(Text(element, "author", "undefined author"));
    kit->setInfo(Text(element, "info", "defaultInfo"));
    // An element without "writable" gives a writable kit.
    kit->setWritable(Bool(element, "writable", true));
    kit->setInstrumentList(new D2Urod::InstrumentList());

    const Element* list = Child(element, "instrumentList");
    fLayerCount = list != nullptr ? CountLayers(list) : 0;
    fLayersRead = 0;
    // Sent before any layer is read, so listeners start from 0.
    Broadcast(0.0f);

    int instruments = 0;
    for (const Element* instrument = Child(list, "instrument"); instrument != nullptr;
         instrument = Next(instrument, "instrument"))
    {
        if (Cancelled())
        {
            DebugLine(Address(kit.get()) + " ***drumkit load canceled.");
            DebugLine(Address(kit.get()) + " ***Because load was canceled, releasing " +
                      kit->GetFile().GetFileBaseName());
            // The deleter releases the partial kit on this return.
            return nullptr;
        }
        if (++instruments > ADrumkit::kMaxInstruments)
            break;
        const int note = NoteOf(instrument);
        if (note < 0)
            continue;
        ReadInstrument(instrument, note, Text(instrument, "id", std::string()), *kit);
    }

    // Sent even when the instrument cap ended the loop early.
    Broadcast(1.0f);
    // release() hands the kit's reference to the caller, who must release it.
    return kit.release();
}

template <class Element>
void ADrumkitReader::ReadInstrument(const Element* element, int note, const std::string& idText, ADrumkit& kit)
{
    const std::string name = Text(element, "name", std::string());
    const float volume = AtLeastZero(Float(element, "volume", 1.0f), 1.0f);
    const bool muted = Bool(element, "isMuted", false);
    const float panL = Within(Float(element, "pan_L", 0.5f), 0.0f, 1.0f, 0.5f);
    const float panR = Within(Float(element, "pan_R", 0.5f), 0.0f, 1.0f, 0.5f);
    const float cutoff = Within(Float(element, "filterCutoff", 1.0f), 0.0f, 1.0f, 1.0f);
    const float resonance = Within(Float(element, "filterResonance", 0.0f), 0.0f, 1.0f, 0.0f);
    const float randomPitch = AtLeastZero(Float(element, "randomPitchFactor", 0.0f), 0.0f);
    const float sends[D2Urod::Instrument::MAX_FX] = {
        Within(Float(element, "VerbSend", 0.0f), 0.0f, 1.0f, 0.0f),
        Within(Float(element, "EchoSend", 0.0f), 0.0f, 1.0f, 0.0f),
        Within(Float(element, "FreakSend", 1.0f), 0.0f, 1.0f, 1.0f),
        Within(Float(element, "EqSend", 1.0f), 0.0f, 1.0f, 1.0f),
        Within(Float(element, "CompressorSend", 1.0f), 0.0f, 1.0f, 1.0f)};
    const float attack = AtLeastZero(Float(element, "Attack", 0.0f), 0.0f);
    const float decay = AtLeastZero(Float(element, "Decay", 0.0f), 0.0f);
    const float sustain = Within(Float(element, "Sustain", 1.0f), 0.0f, 1.0f, 1.0f);
    const float release = AtLeastZero(Float(element, "Release", 1000.0f), 1000.0f);
    const float gain = AtLeastZero(Float(element, "gain", 1.0f), 1.0f);
    int triggerMode = Int(element, "trigger_mode", 0);
    // Any trigger mode outside the retrigger..one-shot-gate range falls back to retrigger.
    if (triggerMode < D2Urod::Instrument::kTriggerRetrigger || triggerMode > D2Urod::Instrument::kTriggerOneShotGate)
        triggerMode = D2Urod::Instrument::kTriggerRetrigger;
    // Any value below -1 becomes -1.
    const int muteGroup = std::max(-1, Int(element, "muteGroup", -1));
    // "flatten" is an attribute, not a child element, and only the exact text "true" turns it on.
    const char* flatten = element->Attribute("flatten");

    boost::shared_ptr<D2Urod::Instrument> instrument(
        new D2Urod::Instrument(idText, name, new D2Urod::ADSR(0.0f, 0.0f, 1.0f, 1000.0f)));
    instrument->set_volume(volume);

    int slot = 0;
    // The slot counts layer elements in order, so an empty slot in the file cannot be expressed.
    // Elements past MAX_LAYERS are ignored.
    for (const Element* layer = Child(element, "layer"); layer != nullptr && slot < D2Urod::Instrument::MAX_LAYERS;
         layer = Next(layer, "layer"), ++slot)
        ReadLayer(layer, note, idText, slot, panL, panR, cutoff, resonance, *instrument, kit);

    instrument->set_muted(muted);
    instrument->set_random_pitch_factor(randomPitch);
    instrument->set_gain(gain);
    instrument->set_mute_group(muteGroup);
    instrument->SetWantsFlatten(flatten != nullptr && std::string(flatten) == "true");
    for (int send = 0; send < D2Urod::Instrument::MAX_FX; ++send)
        instrument->set_fx_level(sends[send], send);
    instrument->set_trigger_mode(triggerMode);
    instrument->set_adsr(new D2Urod::ADSR(attack, decay, sustain, release));

    kit.getInstrumentList()->add(instrument, static_cast<unsigned>(note));
}

template <class Element>
void ADrumkitReader::ReadLayer(const Element* element, int note, const std::string& idText, int slot, float panL,
                               float panR, float cutoff, float resonance, D2Urod::Instrument& instrument,
                               ADrumkit& kit)
{
    const std::string& kitName = kit.getInternalName();
    AHardwareFile file;
    // True when a "SampleFile" element exists, even if its path is then rejected.
    bool referenced = false;
    if (const Element* sampleNode = Child(element, kSampleNodeName))
    {
        ReadFile(sampleNode, file);
        referenced = true;
    }
    else
    {
        DebugLine("Drumkit layer is missing the sample node: instrument id = " + idText + ".");
    }
    // A reference whose path would leave its store is dropped altogether.
    const bool acceptable = referenced && AKitSampleLoader::Acceptable(file, kitName, note);
    // An unacceptable reference that stays inside its store is kept on the layer unloaded, so a
    // save writes it back.
    if (referenced && !acceptable && !AKitSampleLoader::PathStaysInStore(file.GetRelativePath()))
        file = AHardwareFile();

    const float minimum = Within(Float(element, "min", 0.0f), 0.0f, 1.0f, 0.0f);
    const float maximum = Within(Float(element, "max", 1.0f), 0.0f, 1.0f, 1.0f);
    const float gain = AtLeastZero(Float(element, "gain", 1.0f), 1.0f);
    const float pitch = Within(Float(element, "pitch", 0.0f), -24.0f, 24.0f, 0.0f);
    const float layerPanL = Within(Float(element, "pan_L", panL), 0.0f, 1.0f, panL);
    const float layerPanR = Within(Float(element, "pan_R", panR), 0.0f, 1.0f, panR);
    const bool filterActive = Bool(element, "filterActive", false);
    const float layerCutoff = Within(Float(element, "filterCutoff", cutoff), 0.0f, 1.0f, cutoff);
    const float layerResonance = Within(Float(element, "filterResonance", resonance), 0.0f, 1.0f, resonance);

    // When a mask is given, notes at or past kSampleMaskSize never load a sample.
    const bool wanted = fSampleMask == nullptr || (note < ADrumkit::kSampleMaskSize && fSampleMask[note]);
    boost::shared_ptr<D2Urod::Sample> sample;
    if (acceptable && wanted)
        sample = AKitSampleLoader::Load(file, kitName, note);
    // A file that is there and gave no sample cannot be read; a missing one may come back.
    if (referenced && wanted && !sample && file.IsThere())
        kit.NoteUnreadableSample(file);
    // Runs for every layer, loaded or not, matching the layer count CountLayers made.
    Advance();

    // Frames read as negative numbers count as missing.
    int start = Int(element, "sampleStartFrame", -1);
    int end = Int(element, "sampleEndFrame", -1);
    // File frames are applied to the sample, then read back, so the layer records the sample's own
    // frame points.
    if (sample)
    {
        if (start >= 0)
            sample->set_start_frame(static_cast<unsigned>(start));
        if (end >= 0)
            sample->set_end_frame(static_cast<unsigned>(end));
        start = static_cast<int>(sample->get_start_frame());
        end = static_cast<int>(sample->get_end_frame());
    }
    else
    {
        // Without a sample, a missing frame point, read as -1, is stored as 0.
        start = std::max(0, start);
        end = std::max(0, end);
    }

    boost::shared_ptr<D2Urod::InstrumentLayer> layer(new D2Urod::InstrumentLayer(sample));
    // A loaded sample's file wins. Otherwise the layer keeps the reference, or the empty one left
    // after rejection, which is what WriteLayer writes back.
    layer->setFile(sample ? AHardwareFile(sample->GetFile()) : file);
    layer->set_start_velocity(minimum);
    layer->set_end_velocity(maximum);
    layer->set_gain(gain);
    layer->set_pitch(pitch);
    layer->set_pan_l(layerPanL);
    layer->set_pan_r(layerPanR);
    layer->set_filter_active(filterActive);
    layer->set_filter_cutoff(layerCutoff);
    layer->set_filter_resonance(layerResonance);
    layer->set_start_frame(start);
    layer->set_end_frame(end);
    instrument.set_layer(layer, static_cast<unsigned>(slot));
}
