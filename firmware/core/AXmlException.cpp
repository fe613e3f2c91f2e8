/*
 * Passes the sentence on, unchanged, as the XML exception's message.
 */
#include "firmware/core/AXmlException.h"

AXmlException::AXmlException(const std::string& sentence)
    : ATandorException(sentence)
{
}
