/*
 * Default play, stop and progress for export targets. Progress is the media's tick position. Play
 * points the current transport at the object before starting it. Stop ends any recording first.
 */
#include "firmware/core/framework/AExportTarget.h"

#include "firmware/midi/ATransport.h"
#include "firmware/midi/ATransportMedia.h"

AExportTarget::~AExportTarget() = default;

long AExportTarget::PlayedTicks()
{
    ATransportMedia* media = Media();
    // Zero without media, so the progress bar reads as not started.
    return media != nullptr ? media->CurrentTimeAsTicks() : 0;
}

void AExportTarget::HandlePlay()
{
    ATransportMedia* media = Media();
    ATransport* transport = ATransport::Current();
    if (media == nullptr || transport == nullptr)
        return;
    if (transport->GetMedia() != media)
        transport->SetMedia(media);
    transport->Start(false);
}

void AExportTarget::ControllerStop()
{
    ATransport* transport = ATransport::Current();
    if (transport == nullptr)
        return;
    if (transport->Recording())
        transport->Record(false);
    transport->Stop(false);
}
