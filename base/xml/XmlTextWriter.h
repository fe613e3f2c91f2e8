#pragma once

#include <cstddef>
#include <string>
#include <vector>

class TiXmlElement;

// Writes XML text exactly as TinyXML's printer (indent "  ") lays out the same tree: one line
// per element, two spaces a level, "\n" line ends, "<name />" for an element without content,
// texts escaped as TinyXML escapes them. Nothing is built on the way, so a large document
// costs its text alone.
class XmlTextWriter
{
public:
    // Starts an element whose content is elements; Close ends it.
    void Open(const char* name);
    void Close();
    // An element holding one text: "<name>text</name>".
    void Value(const char* name, const std::string& text);
    // A built element with its attributes and content, as the printer would print it here.
    void Element(const TiXmlElement& element);

    // Room for a text of about that many bytes, so it does not move as it grows.
    void Reserve(size_t bytes) { fText.reserve(bytes); }
    // The text so far.
    const std::string& Text() const { return fText; }

private:
    // The element open now gets its first child: its start tag is finished.
    void BeforeChild();
    void Indent();

    struct OpenElement
    {
        std::string name;
        bool hasContent;
    };
    std::string fText;
    std::vector<OpenElement> fOpen;
};
