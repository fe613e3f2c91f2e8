/*
 * Takes itself off the installed MIDI input, if any, when destroyed.
 */
#include "firmware/midi/AMidiInputConsumer.h"

#include "firmware/midi/AMidiInput.h"

AMidiInputConsumer::~AMidiInputConsumer()
{
    if (AMidiInput* input = AMidiInput::Installed())
        input->RemoveConsumer(this);
}
