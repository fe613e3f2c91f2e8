/*
 * Builds a MIDI error whose text ends with " Midi systems.".
 */
#include "base/errors/AMidiSystemException.h"

AMidiSystemException::AMidiSystemException(const std::string& sentence)
    : ATandorException(sentence)
{
    AppendToMessage(" Midi systems.");
}
