#pragma once

#include "firmware/modes/model/kit/ADrumkit.h"

#include <string>

// Builds a kit from a "drumkit_info" element of either XML library. Whatever the element
// holds, the reader loads what it can: missing values take their defaults, values out of
// range are brought into range, instruments on notes outside 0 to 127 are skipped, at most
// 1000 instruments and 16 layers each are read, and a sample that cannot be had leaves its
// layer silent. Progress rises from 0 to 1 over every layer it reads.
class ADrumkitReader
{
public:
    ADrumkitReader(BroadcastMessageId progressId, void* cancelData, ADrumkit::CancelPoll cancel,
                   const bool* sampleMask);

    // The kit, holding one reference for the caller; null only when cancelled.
    ADrumkit* Read(const tinyxml2::XMLElement* element);
    ADrumkit* Read(const TiXmlElement* element);

private:
    template <class Element>
    ADrumkit* ReadKit(const Element* element);
    template <class Element>
    int CountLayers(const Element* list) const;
    template <class Element>
    void ReadInstrument(const Element* element, int note, const std::string& idText, ADrumkit& kit);
    template <class Element>
    void ReadLayer(const Element* element, int note, const std::string& idText, int slot, float panL, float panR,
                   float cutoff, float resonance, D2Urod::Instrument& instrument, ADrumkit& kit);

    bool Cancelled() const;
    void Advance();
    void Broadcast(float progress) const;

    BroadcastMessageId fProgressId;
    void* fCancelData;
    ADrumkit::CancelPoll fCancel;
    const bool* fSampleMask;
    int fLayerCount = 0;
    int fLayersRead = 0;
};
