#include "engine/core/Core.h"

#include "engine/core/AudioEngine.h"
#include "engine/core/EventQueue.h"
#include "engine/sampler/Sampler.h"
#include "engine/core/Vozozuzu.h"

namespace Core
{
D2Urod::EventQueue* GetEventQueue()
{
    return D2Urod::EventQueue::get_instance();
}

void SetMasterVolume(float volume)
{
    if (D2Urod::Vozozuzu* engine = D2Urod::Vozozuzu::instance_if_any())
        engine->SetMasterVolume(volume);
}

void EnableExternalInput(bool enabled)
{
    if (D2Urod::Vozozuzu::instance_if_any() == nullptr)
        return;
    if (D2Urod::Sampler* sampler = D2Urod::AudioEngine::get_instance()->get_sampler())
        sampler->EnableExternalInput(enabled);
}
}
