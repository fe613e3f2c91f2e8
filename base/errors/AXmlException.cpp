/*
 * Builds an XML error that carries the composed sentence with no suffix.
 */
#include "base/errors/AXmlException.h"

AXmlException::AXmlException(const std::string& sentence)
    : ATandorException(sentence)
{
}
