// XmlFile::Parse, the one way every XML file is read: both libraries, any bytes.

#include "FuzzSupport.h"

#include "base/xml/XmlFile.h"

#include <tinyxml.h>
#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    std::string error;
    TiXmlDocument first;
    if (XmlFile::Parse(text, size, first, error))
    {
        // What was read prints and reads back.
        TiXmlPrinter printer;
        first.Accept(&printer);
        TiXmlDocument again;
        XmlFile::Parse(printer.CStr(), printer.Size(), again, error);
    }
    tinyxml2::XMLDocument second;
    if (XmlFile::Parse(text, size, second, error))
    {
        tinyxml2::XMLPrinter printer;
        second.Print(&printer);
    }
    return 0;
}
