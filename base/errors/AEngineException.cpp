/*
 * Builds a sound engine error whose text ends with " Sound engine.".
 */
#include "base/errors/AEngineException.h"

AEngineException::AEngineException(const std::string& sentence)
    : ATandorException(sentence)
{
    AppendToMessage(" Sound engine.");
}
