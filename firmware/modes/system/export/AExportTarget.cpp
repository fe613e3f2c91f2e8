/*
 * Reports how far playback has got, in ticks, from the transport media that Media() supplies, and
 * reports 0 when Media() returns null.
 */
#include "firmware/modes/system/export/AExportTarget.h"

#include "firmware/midi/ATransportMedia.h"

AExportTarget::~AExportTarget() = default;

long AExportTarget::PlayedTicks()
{
    ATransportMedia* media = Media();
    return media != nullptr ? media->CurrentTimeAsTicks() : 0;
}
