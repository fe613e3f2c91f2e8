#pragma once

#include "engine/sampler/ADSR.h"
#include "engine/core/engine/Object.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <memory>
#include <string>

namespace D2Urod
{
    class InstrumentLayer;

    // What one pad or note plays: up to sixteen velocity layers, an envelope, gain and
    // volume, a mute group, a trigger mode and five effect-send levels.
    // Numbers are atomic: the firmware edits them while the audio thread reads them.
    class Instrument : public Object
    {
    public:
        static constexpr int MAX_LAYERS = 16;
        static constexpr int MAX_FX = 5;

        // Trigger modes, by their display names.
        enum TriggerMode
        {
            kTriggerRetrigger = 0,   // "retrigger"
            kTriggerOneShot = 1,     // "one shot"
            kTriggerGate = 2,        // "gate"
            kTriggerOneShotGate = 3  // "o.s. gate"
        };

        // Takes ownership of `adsr`, which must not be null.
        Instrument(const std::string& id, const std::string& name, ADSR* adsr);
        // Deep copy: its own envelope and its own layers (with their own Sample objects).
        Instrument(const Instrument& other);
        Instrument& operator=(const Instrument&) = delete;
        ~Instrument() override;

        // Slot i for 0 <= i <= 15; for any other i a shared empty pointer that callers
        // only read.
        boost::shared_ptr<InstrumentLayer>& get_layer(int i);
        // Stores the layer in slot i; i above 15 is ignored.
        void set_layer(const boost::shared_ptr<InstrumentLayer>& layer, unsigned i);
        // Empties every slot holding this very layer.
        void del_layer(const boost::shared_ptr<InstrumentLayer>& layer);
        // Whether slot i (0 to 15) holds a layer.
        bool ValidLayer(int i) const;
        bool HasLayers() const;

        ADSR* get_adsr() const { return m_pADSR.get(); }
        // Deletes the envelope owned so far and takes ownership of the new one.
        void set_adsr(ADSR* adsr);

        float get_attack() const { return m_pADSR->GetAttack(); }
        void set_attack(float attack) { m_pADSR->SetAttack(attack); }
        float get_decay() const { return m_pADSR->GetDecay(); }
        void set_decay(float decay) { m_pADSR->SetDecay(decay); }
        float get_sustain() const { return m_pADSR->GetSustain(); }
        void set_sustain(float sustain) { m_pADSR->SetSustain(sustain); }
        float get_release() const { return m_pADSR->GetRelease(); }
        void set_release(float release) { m_pADSR->SetRelease(release); }

        const std::string& get_id() const { return m_sId; }
        void set_id(const std::string& id) { m_sId = id; }
        const std::string& get_name() const { return m_sName; }
        const std::string& get_drumkit_name() const { return m_sDrumkitName; }
        void set_drumkit_name(const std::string& name) { m_sDrumkitName = name; }

        float get_gain() const { return m_fGain; }
        void set_gain(float gain) { m_fGain = gain; }
        float get_volume() const { return m_fVolume; }
        void set_volume(float volume) { m_fVolume = volume; }
        bool is_muted() const { return m_bMuted; }
        void set_muted(bool muted) { m_bMuted = muted; }
        int get_mute_group() const { return m_nMuteGroup; }
        void set_mute_group(int group) { m_nMuteGroup = group; }
        int get_trigger_mode() const { return m_nTriggerMode; }
        void set_trigger_mode(int mode) { m_nTriggerMode = mode; }
        float get_random_pitch_factor() const { return m_fRandomPitchFactor; }
        void set_random_pitch_factor(float factor) { m_fRandomPitchFactor = factor; }
        bool WantsFlatten() const { return m_bWantsFlatten; }
        void SetWantsFlatten(bool flatten) { m_bWantsFlatten = flatten; }

        // Effect-send level of bus 0 to 4; other indexes read 0 and are not written.
        float get_fx_level(int index) const;
        void set_fx_level(float level, int index);

    private:
        static boost::shared_ptr<InstrumentLayer> sBadLayer;

        boost::shared_ptr<InstrumentLayer> m_layers[MAX_LAYERS];
        std::unique_ptr<ADSR> m_pADSR;
        std::atomic<bool> m_bMuted{false};
        std::string m_sName;
        std::atomic<float> m_fGain{1.0f};
        std::atomic<float> m_fVolume{1.0f};
        std::atomic<float> m_fFxLevel[MAX_FX];
        std::atomic<float> m_fRandomPitchFactor{0.0f};
        std::string m_sId;
        std::string m_sDrumkitName;
        std::atomic<int> m_nMuteGroup{-1};
        std::atomic<int> m_nTriggerMode{kTriggerRetrigger};
        bool m_bWantsFlatten = false;
    };
}
