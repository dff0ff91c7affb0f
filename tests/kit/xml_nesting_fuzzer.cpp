// Any bytes, read as UTF-8 and byte by byte: the nesting check must never measure less than the
// depth TinyXML's parser reaches in what it lets through, or a document it passes could still
// exhaust the parser's stack.
#include "kit/xml_nesting.h"

#include <QString>

#include <tinyxml.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The depth of the deepest element the parser made, the elements it gave up in included.
int ParsedDepth(const TiXmlDocument& document)
{
    int deepest = 0;
    int depth = 1;
    const TiXmlNode* node = document.FirstChild();
    while (node) {
        if (node->ToElement()) deepest = std::max(deepest, depth);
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
    return deepest;
}

void Check(const std::string& xml, kit::XmlReading reading)
{
    const int measured = kit::XmlNestingDepth(xml, reading);
    if (measured > kit::kMaxXmlNesting) return;  // refused, never parsed
    TiXmlDocument document;
    document.Parse(xml.c_str(), nullptr,
                   reading == kit::XmlReading::Utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY);
    if (ParsedDepth(document) > measured) std::abort();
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
