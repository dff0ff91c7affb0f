// The kit's XML property exchange: a read-only XML document model with selection of child
// elements by a simple path, and the PX_ readers of single values.
//
// Values are read in one of two forms, chosen by the document's root element: with a non-zero
// "CompactMode" attribute every value is an attribute of its element; otherwise every value is
// the text of a child element of the same name. Selection by path ("name" or
// name[@attr = "value"]) always tests attributes.
#pragma once

#include "kit/wintypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TiXmlDocument;
class TiXmlElement;

namespace kit {

class CXTPPropExchangeXMLNode {
public:
    // A node for loading; section names the element this node stands for (the root's name when
    // there is no parent node).
    CXTPPropExchangeXMLNode(BOOL loading, CXTPPropExchangeXMLNode* parent, const char* section);
    virtual ~CXTPPropExchangeXMLNode();
    CXTPPropExchangeXMLNode(const CXTPPropExchangeXMLNode&) = delete;
    CXTPPropExchangeXMLNode& operator=(const CXTPPropExchangeXMLNode&) = delete;

    // Loads the document. The encoding declared in the XML header is honoured (GB2312, GBK and
    // GB18030 are converted to UTF-8; UTF-8 when undeclared); FALSE when the file is missing or
    // the document is not well-formed or goes beyond what the parser is given
    // (XmlFitsTheParser, kit/xml_nesting.h).
    BOOL LoadFromFile(const std::string& path);
    BOOL LoadFromString(std::string_view xml);

    // TRUE when the loaded document's root element has this node's section name; reads the
    // root's "CompactMode" (default 0).
    BOOL OnBeforeExchange();

    // Selection relative to this node's element: "name" or name[@attr = "value"], the first
    // matching child element in document order.
    BOOL IsSectionExists(const char* path) const;
    // A new node for the first match (owned by the caller); nullptr when nothing matches.
    std::unique_ptr<CXTPPropExchangeXMLNode> GetSection(const char* path) const;
    // The child elements of one name, in document order.
    std::vector<std::unique_ptr<CXTPPropExchangeXMLNode>> GetEnumerator(const char* name) const;

    // The raw text of one value in the document's form; false when it is missing.
    bool ReadRawValue(const char* name, std::string& value) const;

    // An attribute of the element, whatever the document's form.
    bool ReadAttribute(const char* name, std::string& value) const;

    BOOL IsCompactMode() const { return m_compact; }

private:
    CXTPPropExchangeXMLNode(std::shared_ptr<TiXmlDocument> document, const TiXmlElement* element, BOOL compact);
    const TiXmlElement* FindFirst(std::string_view path) const;

    std::shared_ptr<TiXmlDocument> m_document;
    const TiXmlElement* m_element = nullptr;
    std::string m_section;
    BOOL m_compact = FALSE;
};

// Readers of one value of the node's element. Without a default a missing value leaves the
// variable as it was; with one, a missing value gives the default.
//
// Texts: \n, \r, \t and \\ stand for line feed, carriage return, tab and one backslash; any
// other backslash (a lone one at the end among them) is kept as it stands.
// Numbers: read as atoi reads them (white space, sign, digits, stopping at the first other
// character; no digits give 0), then cut to the variable's width (32-bit values written as
// negative numbers keep their bits).
// Rectangles: "x, y, cx, cy" as four C integer literals (0x hexadecimal, 0 octal); unless all
// four are read, the default.
void PX_String(const CXTPPropExchangeXMLNode* node, const char* name, std::string& value);
void PX_String(const CXTPPropExchangeXMLNode* node, const char* name, std::string& value, const std::string& def);
void PX_Int(const CXTPPropExchangeXMLNode* node, const char* name, int& value, int def);
void PX_Short(const CXTPPropExchangeXMLNode* node, const char* name, WORD& value, WORD def);
void PX_DWord(const CXTPPropExchangeXMLNode* node, const char* name, DWORD& value, DWORD def);
void PX_Rect(const CXTPPropExchangeXMLNode* node, const char* name, RECT& value, const RECT& def);

// The escape rules of texts, applied by PX_String.
std::string UnescapeText(std::string_view raw);

}  // namespace kit
