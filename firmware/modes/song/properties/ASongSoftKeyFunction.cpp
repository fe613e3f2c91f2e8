/*
 * Only forwards construction; all its behaviour comes from ASongNonProperty.
 */
#include "firmware/modes/song/properties/ASongSoftKeyFunction.h"

ASongSoftKeyFunction::ASongSoftKeyFunction(const char* name, Formatter formatter) : ASongNonProperty(name, formatter)
{
}

ASongSoftKeyFunction::~ASongSoftKeyFunction() = default;
