#include "firmware/midi/AMidiInputConsumer.h"

#include "firmware/core/AFirmware.h"
#include "firmware/midi/AMidiInput.h"

AMidiInputConsumer::~AMidiInputConsumer()
{
    if (AMidiInput* input = AFirmware::MidiInputSingleton())
        input->RemoveConsumer(this);
}
