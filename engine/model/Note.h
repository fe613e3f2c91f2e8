#pragma once

#include "engine/sampler/ADSR.h"
#include "engine/sampler/AStereoMultiModeFilter.h"
#include "engine/sampler/LowPassFilter.h"
#include "engine/core/engine/Object.h"
#include "engine/model/ARefCountedObject.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>

namespace D2Urod
{
    class AObjectPoolStorage;
    class ANoteFactory;
    class Instrument;
    class InstrumentLayer;

    // One scheduled or sounding event of an instrument, with the play state the sampler
    // keeps while rendering it. Notes the engine makes come from its note pool
    // (ANoteFactory); a note made with plain new lives on the heap. Deleting a note, by
    // whatever holder and on whatever thread, puts it back where it came from, also after
    // the pool itself is gone.
    class Note : public Object, public ARefCountedObject
    {
    public:
        static constexpr int MAX_LAYERS = 16;
        static constexpr unsigned MAX_FX = 5;

        // Play state of one layer slot of the instrument.
        struct LayerInfo
        {
            bool valid = false;                       // the slot held a layer when the instrument was set
            boost::shared_ptr<InstrumentLayer> layer; // that layer
            float framePosition = 0.0f;               // read position in the layer's sample
            LowPassFilter lowPassFilter;              // the layer's filter, copied with its state
            AStereoMultiModeFilter trackFilter;       // the track's filter for this layer
        };

        // Complete only after Init.
        Note();
        Note(const boost::shared_ptr<Instrument>& instrument, const boost::shared_ptr<InstrumentLayer>& layer,
             unsigned position, float velocity, float pan_l, float pan_r, int length, float pitch);
        explicit Note(const Note* other);
        Note(const Note&) = delete;
        Note& operator=(const Note&) = delete;
        ~Note() override;

        void Init(const boost::shared_ptr<Instrument>& instrument, const boost::shared_ptr<InstrumentLayer>& layer,
                  unsigned position, float velocity, float pan_l, float pan_r, int length, float pitch);

        unsigned get_position() const { return m_nPosition; }
        void set_position(unsigned position) { m_nPosition = position; }
        int get_lenght() const { return m_nLength; }
        void set_lenght(int length) { m_nLength = length; }
        float get_pitch() const { return m_fPitch; }
        void set_pitch(float pitch) { m_fPitch = pitch; }
        float get_velocity() const { return m_fVelocity; }
        // Clamped to 0 .. 1.
        void set_velocity(float velocity);
        float get_pan_l() const { return m_fPanL; }
        float get_pan_r() const { return m_fPanR; }
        // Capped at 0.5; no lower bound.
        void set_pan_l(float pan);
        void set_pan_r(float pan);

        boost::shared_ptr<Instrument>& get_instrument() { return m_pInstrument; }
        const boost::shared_ptr<Instrument>& get_instrument() const { return m_pInstrument; }
        // Takes the instrument's envelope and rebuilds the layer records from its slots.
        // An empty instrument leaves the records as they were.
        void set_instrument(const boost::shared_ptr<Instrument>& instrument);
        boost::shared_ptr<InstrumentLayer>& get_layer() { return m_pLayer; }
        const boost::shared_ptr<InstrumentLayer>& get_layer() const { return m_pLayer; }
        // The current layer, the one the record operations below act on.
        void set_layer(const boost::shared_ptr<InstrumentLayer>& layer) { m_pLayer = layer; }

        int TrackNumber() const { return m_nTrackNumber; }
        void SetTrackNumber(int track) { m_nTrackNumber = track; }
        // Track send 0 to 4; other indexes read 0 and are not written.
        float TrackEffectSend(unsigned i) const;
        void SetTrackEffectSend(unsigned i, float level);
        // Track send times the instrument's send level (the track send alone without an
        // instrument); 0 above 4.
        float CombinedEffectSend(unsigned i) const;

        // Record i's valid flag; i must lie in 0 to 15.
        bool ValidLayer(int i) const { return m_layerInfo[i].valid; }
        // The first valid record holding this very layer, or null.
        LayerInfo* InfoForLayer(const boost::shared_ptr<InstrumentLayer>& layer);
        const LayerInfo* InfoForLayer(const boost::shared_ptr<InstrumentLayer>& layer) const;

        float get_sample_frames_played(const boost::shared_ptr<InstrumentLayer>& layer) const;
        float get_layers_sample_frames_played_position() const;
        void increment_layers_sample_position(float frames);

        LowPassFilter* get_low_pass_filter(const boost::shared_ptr<InstrumentLayer>& layer);
        AStereoMultiModeFilter* get_track_filter(const boost::shared_ptr<InstrumentLayer>& layer);
        LowPassFilter* get_layers_low_pass_filter();
        AStereoMultiModeFilter* get_track_layers_filter();

        // Applied to the track filter of every valid record with a layer; nothing without
        // an instrument.
        void SetTrackFilterMode(int mode);
        void SetInitialTrackFilterParams(float frequency, float q);
        void OffsetTrackFilterParams(float frequency, float q, float gain);
        void OffsetTrackFilterParams(float frequency, float q);
        void SetTrackFilterParams(float frequency, float q, float gain);
        void SetTrackFilterParams(float frequency, float q);

        // Wraps read positions that ran past the sample's loop length back by one loop.
        void reset_sample_positions();
        void reset_sample_position(int i);
        void reset_sample_position(LayerInfo& info);

        // A new note with this note's instrument, layer, position, velocity, pans, length
        // and pitch, otherwise as after Init. A pooled note's copy comes from the same pool
        // (null when the pool is dry); a heap note's copy from the heap.
        Note* copy() const;

        void dumpInfo() const {}

        static void* operator new(std::size_t size);
        static void operator delete(void* object);

        // Play state read and written by the sampler and the engine.
        float m_fFramesRendered = 0.0f;    // frames rendered since the note started sounding
        uint32_t m_nStartFrame = 0;        // engine frame at which the note starts
        uint32_t m_nFrameOffset = 0;       // extra delay, applied once in the first buffer
        int m_nTimingOffset = 0;           // swing and humanize offset in frames
        ADSR m_envelope;                   // the note's own envelope

    private:
        friend class ANoteFactory;

        template <typename Operation>
        void ForEachTrackFilter(Operation operation);

        // The pool storage a pooled note lives in; null for any other note.
        AObjectPoolStorage* m_pHome = nullptr;

        boost::shared_ptr<Instrument> m_pInstrument;
        boost::shared_ptr<InstrumentLayer> m_pLayer;
        unsigned m_nPosition = 0;
        float m_fVelocity = 0.0f;
        float m_fPanL = 0.5f;
        float m_fPanR = 0.5f;
        int m_nLength = -1;
        float m_fPitch = 0.0f;
        LayerInfo m_layerInfo[MAX_LAYERS];
        int m_nTrackNumber = -1;
        float m_fTrackEffectSends[MAX_FX] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    };

    // Deleter for shared notes: deletes a non-null note (which returns a pooled one to its
    // pool).
    struct ADeleteNote
    {
        void operator()(Note* note) const { delete note; }
    };
}
