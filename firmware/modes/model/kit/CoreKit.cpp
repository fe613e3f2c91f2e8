/*
 * Bridges the engine facade to a kit: the instrument list lookup and the removal of the kit's
 * file, each answering null or false for a null kit.
 */
#include "firmware/modes/model/kit/CoreKit.h"

#include "base/errors/ATandorException.h"
#include "firmware/modes/model/kit/ADrumkit.h"

namespace Core
{
D2Urod::InstrumentList* KitInstruments(ADrumkit* kit)
{
    return kit != nullptr ? kit->getInstrumentList() : nullptr;
}

bool RemoveKit(ADrumkit* kit)
{
    if (kit == nullptr)
        return false;
    // The kit is removed by its name. Only an ATandorException becomes false; any other exception
    // passes to the caller.
    try
    {
        ADrumkit::removeDrumkit(kit->getName());
        return true;
    }
    catch (const ATandorException&)
    {
        return false;
    }
}

}
