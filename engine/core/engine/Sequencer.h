#pragma once

#include "engine/core/engine/Object.h"

namespace D2Urod
{
    // Placeholder sequencer kept for the engine's structure; the engine creates it with
    // itself and deletes it with itself. It does nothing.
    class Sequencer : public Object
    {
    public:
        // The one instance, created on first use.
        static Sequencer* getInstance();

        // Deletes the instance (the engine calls it when it goes); a later
        // getInstance makes a new one.
        static void deleteInstance();

        ~Sequencer() override;

        void start() {}
        void stop() {}

    private:
        Sequencer() = default;

        static Sequencer* m_pInstance;
    };
}
