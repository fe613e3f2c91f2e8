/*
 * Appends XML text to one string while a stack of open elements tracks the depth and whether each
 * start tag is still unfinished. Open leaves "<name" without its ">", so either the first child
 * (through BeforeChild) or Close decides between ">\n" and " />\n". Value and Element write leaf
 * content at the current depth without pushing anything, and Close pops one level. For well-formed
 * text, each Open needs a matching Close.
 */
#include "base/xml/XmlTextWriter.h"

#include <tinyxml.h>

namespace
{
    // Texts without characters TinyXML escapes go out as they are.
    bool NeedsEscaping(const std::string& text)
    {
        for (const char c : text)
        {
            const unsigned char byte = static_cast<unsigned char>(c);
            // Control bytes such as '\n' and '\t' count too, so a text with more than one line
            // always takes the TinyXML path.
            if (byte < 32 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'')
                return true;
        }
        return false;
    }
}

void XmlTextWriter::Indent()
{
    // Two spaces per open element: inside two open elements, a line starts with four spaces.
    fText.append(2 * fOpen.size(), ' ');
}

void XmlTextWriter::BeforeChild()
{
    if (!fOpen.empty() && !fOpen.back().hasContent)
    {
        fText += ">\n";
        fOpen.back().hasContent = true;
    }
}

void XmlTextWriter::Open(const char* name)
{
    BeforeChild();
    Indent();
    fText += '<';
    fText += name;
    fOpen.push_back(OpenElement{name, false});
}

void XmlTextWriter::Close()
{
    // Close with nothing open does nothing.
    if (fOpen.empty())
        return;
    const OpenElement element = fOpen.back();
    fOpen.pop_back();
    if (!element.hasContent)
    {
        fText += " />\n";
        return;
    }
    Indent();
    fText += "</";
    fText += element.name;
    fText += ">\n";
}

void XmlTextWriter::Value(const char* name, const std::string& text)
{
    BeforeChild();
    Indent();
    fText += '<';
    fText += name;
    fText += '>';
    if (NeedsEscaping(text))
    {
        TIXML_STRING escaped;
        TiXmlBase::EncodeString(text, &escaped);
        fText += escaped;
    }
    else
    {
        fText += text;
    }
    fText += "</";
    fText += name;
    fText += ">\n";
}

void XmlTextWriter::Element(const TiXmlElement& element)
{
    BeforeChild();
    Indent();
    TiXmlPrinter printer;
    printer.SetIndent("  ");
    element.Accept(&printer);
    // The printer starts at the left margin: every further line moves in to this level.
    const std::string text = printer.Str();
    const std::string margin(2 * fOpen.size(), ' ');
    std::string::size_type start = 0;
    while (start < text.size())
    {
        std::string::size_type end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        // Lines after the first get the margin here, because the first line already got it from
        // Indent above.
        if (start > 0)
            fText += margin;
        fText.append(text, start, end - start);
        start = end;
    }
}
