#include "firmware/midi/AMidiInputConsumer.h"

#include "firmware/core/firmware/AFirmware.h"
#include "firmware/midi/AMidiInput.h"

AMidiInputConsumer::~AMidiInputConsumer()
{
    if (AMidiInput* input = AFirmware::MidiInputSingleton())
        input->RemoveConsumer(this);
}
