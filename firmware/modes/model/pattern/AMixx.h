#pragma once

#include <boost/shared_ptr.hpp>

#include <string>
#include <utility>

namespace D2Urod
{
    class Note;
}

// A pattern track's mix strip: level, pan, the three effect sends and the track filter, put
// onto the engine notes the track plays. Values are stored as given, never clamped.
class AMixx
{
public:
    static constexpr int kPanHardLeft = -70;
    static constexpr int kPanCenter = 0;
    static constexpr int kPanHardRight = 70;
    static constexpr int kNumFilterParams = 2;

    static int MinLevel() { return 0; }
    static int MaxLevel() { return 127; }
    static int MinPan() { return kPanHardLeft; }
    static int MaxPan() { return kPanHardRight; }
    static int MinSend() { return 0; }
    static int MaxSend() { return 127; }
    static int DefaultSend() { return 100; }
    static int MinFilterMode() { return 0; }
    static int MaxFilterMode() { return 7; }
    static int MinFilterParamValue() { return 0; }
    static int MaxFilterParamValue() { return 127; }

    // Level 100, pan 0, sends 100, filter mode 0, parameters ("Freq", 63) and ("Q", 63).
    AMixx();

    int Level() const { return fLevel; }
    int Pan() const { return fPan; }
    int FreakSend() const { return fFreakSend; }
    int DelaySend() const { return fDelaySend; }
    int VerbSend() const { return fVerbSend; }
    int FilterMode() const { return fFilterMode; }
    void SetLevel(int level) { fLevel = level; }
    void SetPan(int pan) { fPan = pan; }
    void SetFreakSend(int send) { fFreakSend = send; }
    void SetDelaySend(int send) { fDelaySend = send; }
    void SetVerbSend(int send) { fVerbSend = send; }
    // Stores the mode; parameter 1 is named "Q" for modes 1 to 4 and "Gain" for 5 to 7.
    void SetFilterMode(int mode);
    // Parameter 0 or 1 as (name, value); other indexes throw AImplementationException.
    const std::pair<std::string, int>& FilterParam(int index) const;
    void SetFilterParamValue(int index, int value);

    // The fields mapped onto 0 … 1 by their limits.
    float NormalizedLevel() const;
    float NormalizedPan() const;
    float NormalizedFreakSend() const;
    float NormalizedDelaySend() const;
    float NormalizedVerbSend() const;
    // Parameter 0 or 1 as (name, value mapped onto 0 … 1); other indexes throw as FilterParam.
    std::pair<std::string, float> NormalizedFilterParam(int index) const;

    // Scales the note's velocity by the level and its right pan by the pan (the left pan
    // takes the rest of 0.5), sets its track sends 2, 1 and 0 to the freak, delay and reverb
    // sends, and its track filter to the strip's mode and parameters.
    void ApplyToNote(boost::shared_ptr<D2Urod::Note>& note) const;

private:
    int fLevel;
    int fPan;
    int fFreakSend;
    int fDelaySend;
    int fVerbSend;
    int fFilterMode;
    std::pair<std::string, int> fFilterParams[kNumFilterParams];
};
