// Any bytes, read as UTF-8 and byte by byte: the check must never measure less than the depth
// TinyXML's parser reaches in what it lets through, or a document it passes could still exhaust
// the parser's stack; nor fewer attributes than the parser reads on one element, or it could
// still take the parser time with the square of their number.
#include "kit/xml_nesting.h"

#include <QString>

#include <tinyxml.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Parsed {
    int deepest = 0;
    int mostAttributes = 0;
};

int Attributes(const TiXmlElement& element)
{
    int count = 0;
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next()) ++count;
    return count;
}

// The depth of the deepest element the parser made and the most attributes it read on one, the
// elements it gave up in included.
Parsed ParsedShape(const TiXmlDocument& document)
{
    Parsed parsed;
    int depth = 1;
    const TiXmlNode* node = document.FirstChild();
    while (node) {
        if (const TiXmlElement* element = node->ToElement()) {
            parsed.deepest = std::max(parsed.deepest, depth);
            parsed.mostAttributes = std::max(parsed.mostAttributes, Attributes(*element));
        }
        if (node->FirstChild()) {
            node = node->FirstChild();
            ++depth;
            continue;
        }
        while (node != &document && !node->NextSibling()) {
            node = node->Parent();
            --depth;
        }
        node = node == &document ? nullptr : node->NextSibling();
    }
    return parsed;
}

void Check(const std::string& xml, kit::XmlReading reading)
{
    if (!kit::XmlFitsTheParser(xml, reading)) return;  // refused, never parsed
    TiXmlDocument document;
    document.Parse(xml.c_str(), nullptr,
                   reading == kit::XmlReading::Utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY);
    const Parsed parsed = ParsedShape(document);
    if (parsed.deepest > kit::XmlNestingDepth(xml, reading)) std::abort();
    if (parsed.mostAttributes > kit::XmlMostAttributes(xml, reading)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Check(bytes, kit::XmlReading::Legacy);
    // The kit hands the parser valid UTF-8 only.
    Check(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(size)).toStdString(), kit::XmlReading::Utf8);
    return 0;
}
