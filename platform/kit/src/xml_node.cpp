/*
 * Loads an XML settings document and turns it into UTF-8 first, refusing text nested deeper or
 * carrying more attributes than the parser is allowed. Each node made from it shares the parsed
 * document and reads named values from one element. A node loaded from a file or string reads
 * nothing until OnBeforeExchange binds it to the root element and reads CompactMode. CompactMode
 * decides whether values are attributes of the element or the text of its child elements. Sections
 * are picked by a name with an optional [@attr = "value"] predicate, and the PX_ functions turn
 * raw values into strings, integers and rectangles, falling back to defaults.
 */
#include "kit/xml_node.h"

#include "kit/codec.h"
#include "kit/xml_nesting.h"

#include <QByteArray>
#include <QString>

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace kit {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The encoding named in the XML declaration, empty when none is declared.
std::string DeclaredEncoding(std::string_view xml)
{
    // Only text that starts with "<?xml" exactly is looked at, and only up to "?>".
    if (xml.substr(0, 5) != "<?xml") return {};
    const std::string_view declaration = xml.substr(0, xml.find("?>"));
    const std::size_t key = declaration.find("encoding");
    if (key == std::string_view::npos) return {};
    // The first quote of either kind after the key opens the value, and the closing quote must be
    // the same kind: encoding='GBK' gives GBK.
    const std::size_t open = declaration.find_first_of("\"'", key);
    if (open == std::string_view::npos) return {};
    const std::size_t close = declaration.find(declaration[open], open + 1);
    if (close == std::string_view::npos) return {};
    return std::string(declaration.substr(open + 1, close - open - 1));
}

// The bytes with every sequence that is not UTF-8 replaced by U+FFFD. The XML parser steps over
// a character by the length its first byte announces, so a character cut short at the end of
// the text would make it read past the text.
std::string ValidUtf8(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

// The document as valid UTF-8 without byte-order mark.
std::string ToUtf8(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return ValidUtf8(bytes.substr(3));
    const bool utf16le = bytes.substr(0, 2) == "\xFF\xFE";
    if (utf16le || bytes.substr(0, 2) == "\xFE\xFF") {
        std::u16string units;
        // Each pair of bytes after the mark makes one unit, and a last odd byte is dropped: FF FE
        // 41 00 gives the single unit 0x0041.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const auto a = static_cast<unsigned char>(bytes[i]);
            const auto b = static_cast<unsigned char>(bytes[i + 1]);
            units.push_back(static_cast<char16_t>(utf16le ? (a | b << 8) : (a << 8 | b)));
        }
        return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toStdString();
    }
    // Without a byte-order mark, the declared encoding picks the decoding, compared without case;
    // any other name, or none, is read as UTF-8.
    const std::string encoding = DeclaredEncoding(bytes);
    for (const char* gbk : {"GB2312", "GBK", "GB18030", "CP936"}) {
        if (EqualsNoCase(encoding, gbk)) return GbkToUtf8(bytes);
    }
    if (EqualsNoCase(encoding, "ISO-8859-1") || EqualsNoCase(encoding, "latin1")) {
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
    }
    return ValidUtf8(bytes);
}

// A selection path: an element name with an optional [@attr = "value"] predicate.
struct Path {
    std::string name;
    std::string attribute;  // empty: no predicate
    std::string value;
};

// For Item[@id = "7"] this gives name Item, attribute id (trailing spaces trimmed) and value 7.
// The text after the closing quote must be exactly "]", and an empty attribute name fails.
bool ParsePath(std::string_view text, Path& path)
{
    const std::size_t bracket = text.find('[');
    path.name = std::string(text.substr(0, bracket));
    if (path.name.empty()) return false;
    if (bracket == std::string_view::npos) return true;
    std::string_view rest = text.substr(bracket + 1);
    if (rest.empty() || rest.front() != '@') return false;
    const std::size_t eq = rest.find('=');
    if (eq == std::string_view::npos) return false;
    std::string_view attribute = rest.substr(1, eq - 1);
    while (!attribute.empty() && attribute.back() == ' ') attribute.remove_suffix(1);
    const std::size_t open = rest.find('"', eq);
    const std::size_t close = open == std::string_view::npos ? open : rest.find('"', open + 1);
    if (close == std::string_view::npos || rest.substr(close + 1) != "]") return false;
    path.attribute = std::string(attribute);
    path.value = std::string(rest.substr(open + 1, close - open - 1));
    return !path.attribute.empty();
}

bool Matches(const TiXmlElement* element, const Path& path)
{
    // Without a predicate every element of the name matches; an element lacking the attribute
    // never does.
    if (path.attribute.empty()) return true;
    const char* value = element->Attribute(path.attribute.c_str());
    return value && path.value == value;
}

// atoi's reading, kept within 64 bits so that the caller can cut it to its width.
long long ReadNumber(const std::string& text)
{
    // strtoll gives 0 when there are no leading digits and stops at the first non-digit, so
    // "12abc" reads 12.
    return std::strtoll(text.c_str(), nullptr, 10);
}

// One C integer literal as %i reads it (leading white space, sign, 0x or 0 prefix).
bool ScanInteger(const char*& p, int& value)
{
    char* end = nullptr;
    // Base 0 takes the prefix into account: "0x10" reads 16 and "010" reads 8. When no digits are
    // found, end stays at p.
    const long long number = std::strtoll(p, &end, 0);
    if (end == p) return false;
    value = static_cast<int>(number);
    p = end;
    return true;
}

}  // namespace

CXTPPropExchangeXMLNode::CXTPPropExchangeXMLNode(BOOL /*loading*/, CXTPPropExchangeXMLNode* parent, const char* section)
    : m_section(section ? section : "")
{
    // The child shares the parent's document and compact mode and binds to its first child element
    // named section. When the parent has no element or no such child, m_element stays null and
    // every read fails.
    if (parent) {
        m_document = parent->m_document;
        m_compact = parent->m_compact;
        if (parent->m_element) m_element = parent->m_element->FirstChildElement(m_section.c_str());
    }
}

CXTPPropExchangeXMLNode::CXTPPropExchangeXMLNode(std::shared_ptr<TiXmlDocument> document, const TiXmlElement* element,
                                                 BOOL compact)
    : m_document(std::move(document)), m_element(element), m_section(element->Value()), m_compact(compact)
{
}

CXTPPropExchangeXMLNode::~CXTPPropExchangeXMLNode() = default;

BOOL CXTPPropExchangeXMLNode::LoadFromFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return FALSE;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return LoadFromString(bytes);
}

BOOL CXTPPropExchangeXMLNode::LoadFromString(std::string_view xml)
{
    // Clearing first means a failed load leaves the node empty, not holding the document it had
    // before.
    m_document.reset();
    m_element = nullptr;
    const std::string text = ToUtf8(xml);
    // The depth and attribute counts are taken on the same UTF-8 text the parser gets; text over
    // either limit is refused without parsing.
    if (!XmlFitsTheParser(text, XmlReading::Utf8)) return FALSE;
    auto document = std::make_shared<TiXmlDocument>();
    document->Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    // A document that parses but has no root element also counts as a failure.
    if (document->Error() || !document->RootElement()) return FALSE;
    m_document = std::move(document);
    return TRUE;
}

BOOL CXTPPropExchangeXMLNode::OnBeforeExchange()
{
    if (!m_document) return FALSE;
    const TiXmlElement* root = m_document->RootElement();
    // The root must carry this node's section name, compared case-sensitively.
    if (!root || m_section != root->Value()) return FALSE;
    m_element = root;
    const char* compact = root->Attribute("CompactMode");
    // CompactMode is read as a base-10 number: "1" turns it on, while "0" or text that does not
    // start with digits leaves it off.
    m_compact = compact && ReadNumber(compact) != 0;
    return TRUE;
}

const TiXmlElement* CXTPPropExchangeXMLNode::FindFirst(std::string_view text) const
{
    Path path;
    if (!m_element || !ParsePath(text, path)) return nullptr;
    // Siblings are tried in document order, and only the first one that passes the predicate is
    // returned.
    for (const TiXmlElement* child = m_element->FirstChildElement(path.name.c_str()); child;
         child = child->NextSiblingElement(path.name.c_str())) {
        if (Matches(child, path)) return child;
    }
    return nullptr;
}

BOOL CXTPPropExchangeXMLNode::IsSectionExists(const char* path) const
{
    return FindFirst(path) != nullptr;
}

std::unique_ptr<CXTPPropExchangeXMLNode> CXTPPropExchangeXMLNode::GetSection(const char* path) const
{
    const TiXmlElement* element = FindFirst(path);
    if (!element) return nullptr;
    return std::unique_ptr<CXTPPropExchangeXMLNode>(new CXTPPropExchangeXMLNode(m_document, element, m_compact));
}

std::vector<std::unique_ptr<CXTPPropExchangeXMLNode>> CXTPPropExchangeXMLNode::GetEnumerator(const char* name) const
{
    std::vector<std::unique_ptr<CXTPPropExchangeXMLNode>> nodes;
    if (!m_element) return nodes;
    // Every child element with the name becomes its own node, in document order; each one shares
    // the document and this node's compact mode.
    for (const TiXmlElement* child = m_element->FirstChildElement(name); child; child = child->NextSiblingElement(name)) {
        nodes.push_back(std::unique_ptr<CXTPPropExchangeXMLNode>(new CXTPPropExchangeXMLNode(m_document, child, m_compact)));
    }
    return nodes;
}

bool CXTPPropExchangeXMLNode::ReadRawValue(const char* name, std::string& value) const
{
    if (!m_element) return false;
    // In compact mode the value is an attribute of this element. Otherwise it is the text of the
    // first child element of that name, where an empty child still counts as present and gives an
    // empty string.
    if (m_compact) return ReadAttribute(name, value);
    const TiXmlElement* child = m_element->FirstChildElement(name);
    if (!child) return false;
    const char* text = child->GetText();
    value = text ? text : "";
    return true;
}

bool CXTPPropExchangeXMLNode::ReadAttribute(const char* name, std::string& value) const
{
    const char* attribute = m_element ? m_element->Attribute(name) : nullptr;
    if (!attribute) return false;
    value = attribute;
    return true;
}

std::string UnescapeText(std::string_view raw)
{
    if (raw.find('\\') == std::string_view::npos) return std::string(raw);
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char next = i + 1 < raw.size() ? raw[i + 1] : '\0';
        if (raw[i] != '\\' || (next != 'n' && next != 'r' && next != 't' && next != '\\')) {
            text.push_back(raw[i]);
            continue;
        }
        text.push_back(next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : '\\');
        ++i;
    }
    return text;
}

void PX_String(const CXTPPropExchangeXMLNode* node, const char* name, std::string& value)
{
    std::string raw;
    // A missing value leaves value as it was, which is how the overload below keeps its default.
    if (node->ReadRawValue(name, raw)) value = UnescapeText(raw);
}

void PX_String(const CXTPPropExchangeXMLNode* node, const char* name, std::string& value, const std::string& def)
{
    value = def;
    PX_String(node, name, value);
}

void PX_Int(const CXTPPropExchangeXMLNode* node, const char* name, int& value, int def)
{
    std::string raw;
    // The reading is clamped to int's range, so "3000000000" gives INT_MAX.
    value = node->ReadRawValue(name, raw) ? static_cast<int>(std::clamp<long long>(ReadNumber(raw), INT_MIN, INT_MAX)) : def;
}

void PX_Short(const CXTPPropExchangeXMLNode* node, const char* name, WORD& value, WORD def)
{
    std::string raw;
    // The 64-bit reading is cut to 16 bits: "70000" gives 4464 and "-1" gives 65535.
    value = node->ReadRawValue(name, raw) ? static_cast<WORD>(ReadNumber(raw)) : def;
}

void PX_DWord(const CXTPPropExchangeXMLNode* node, const char* name, DWORD& value, DWORD def)
{
    std::string raw;
    value = node->ReadRawValue(name, raw) ? static_cast<DWORD>(ReadNumber(raw)) : def;
}

void PX_Rect(const CXTPPropExchangeXMLNode* node, const char* name, RECT& value, const RECT& def)
{
    value = def;
    std::string raw;
    if (!node->ReadRawValue(name, raw)) return;
    int numbers[4] = {};
    const char* p = raw.c_str();
    // Four integers are read as left, top, right, bottom. Each comma must come right after a
    // number, so "1, 2,3,4" reads, but "1 ,2,3,4" fails and leaves the whole default in place;
    // text after the fourth number is ignored.
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && *p++ != ',') return;
        if (!ScanInteger(p, numbers[i])) return;
    }
    value = RECT{numbers[0], numbers[1], numbers[2], numbers[3]};
}

}  // namespace kit
