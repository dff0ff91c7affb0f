#include "kit/xml_nesting.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace kit {
namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The parser takes every byte from 127 up for a letter.
bool IsLetter(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 127 || std::isalpha(byte);
}

bool IsNameStart(char c)
{
    return IsLetter(c) || c == '_';
}

bool IsNameChar(char c)
{
    return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == ':';
}

bool IsDigitOf(char c, bool hex)
{
    return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// One pass over the text that follows the parser's reading of it, node by node, with the
// depth of the open elements in place of the parser's recursion.
class NestingReader {
public:
    NestingReader(std::string_view xml, XmlReading reading)
        : m_xml(xml.substr(0, xml.find('\0'))),
          m_utf8(reading == XmlReading::Utf8)
    {
        Read();
    }

    int Deepest() const { return m_deepest; }
    int MostAttributes() const { return m_mostAttributes; }

private:
    void Read()
    {
        while (!m_stopped) {
            if (m_depth == 0) {
                // Between the top-level nodes only white space may stand: other text ends the
                // document.
                SkipSpace();
                if (AtEnd() || Here() != '<') break;
                ReadTag();
            } else if (AtEnd()) {
                break;
            } else if (Here() == '<') {
                ReadTag();
            } else {
                ReadText();
            }
        }
    }

    bool AtEnd() const { return m_at >= m_xml.size(); }
    char Here() const { return m_xml[m_at]; }

    bool StartsWith(std::string_view prefix, bool ignoreCase = false) const
    {
        if (m_xml.size() - m_at < prefix.size()) return false;
        return std::equal(prefix.begin(), prefix.end(), m_xml.begin() + static_cast<std::ptrdiff_t>(m_at),
                          [ignoreCase](char a, char b) {
                              return ignoreCase ? std::tolower(static_cast<unsigned char>(a)) ==
                                                      std::tolower(static_cast<unsigned char>(b))
                                                : a == b;
                          });
    }

    // Reading UTF-8, the parser takes the byte-order mark and the two non-characters U+FFFE and
    // U+FFFF for white space too.
    bool AtSpaceMark() const
    {
        return m_utf8 && (StartsWith("\xEF\xBB\xBF") || StartsWith("\xEF\xBF\xBE") || StartsWith("\xEF\xBF\xBF"));
    }

    void SkipSpace()
    {
        while (!AtEnd()) {
            if (AtSpaceMark()) m_at += 3;
            else if (IsSpace(Here())) ++m_at;
            else break;
        }
    }

    void SkipPast(std::string_view end, std::size_t from)
    {
        const std::size_t found = m_xml.find(end, std::min(from, m_xml.size()));
        m_at = found == std::string_view::npos ? m_xml.size() : found + end.size();
    }

    // At '<': the node the parser identifies there.
    void ReadTag()
    {
        if (StartsWith("<?xml", true)) {
            ReadDeclaration();
        } else if (StartsWith("<!--")) {
            SkipPast("-->", m_at + 4);
        } else if (StartsWith("<![CDATA[")) {
            SkipPast("]]>", m_at + 9);
        } else if (m_depth > 0 && StartsWith("</")) {
            --m_depth;
            SkipPast(">", m_at + 2);
        } else if (m_at + 1 < m_xml.size() && IsNameStart(m_xml[m_at + 1])) {
            ReadStartTag();
        } else {
            // "<!...>" and every other tag the parser does not know, an end tag at the top level
            // among them: up to the first '>', quotes or not.
            SkipPast(">", m_at + 1);
        }
    }

    // Outside quoted values a start tag ends at '>', or at "/>" without content. Every attribute
    // the parser reads takes an '=' outside quotes.
    void ReadStartTag()
    {
        m_deepest = std::max(m_deepest, m_depth + 1);
        int attributes = 0;
        for (++m_at; !AtEnd() && !m_stopped;) {
            const char c = Here();
            if (c == '=') m_mostAttributes = std::max(m_mostAttributes, ++attributes);
            if (c == '"' || c == '\'') {
                SkipQuoted(c);
            } else if (c == '>') {
                ++m_at;
                ++m_depth;
                return;
            } else if (StartsWith("/>")) {
                m_at += 2;
                return;
            } else {
                ++m_at;
            }
        }
    }

    // At an opening quote: past the closing one, stepping over references.
    void SkipQuoted(char quote)
    {
        for (++m_at; !AtEnd() && !m_stopped && Here() != quote;) Step();
        if (!AtEnd()) ++m_at;
    }

    void ReadText()
    {
        while (!AtEnd() && !m_stopped && Here() != '<') Step();
    }

    // One character of text or of a quoted value.
    void Step()
    {
        if (Here() == '&') SkipReference();
        else ++m_at;
    }

    // At '&'. The parser takes "&#x" (or "&#") up to the next ';' for a character reference when
    // what stands between the last 'x' (or '#') and the ';' is hexadecimal (or decimal) digits,
    // whatever comes before them; otherwise it gives up. Named references hold no tag.
    void SkipReference()
    {
        if (m_at + 2 >= m_xml.size() || m_xml[m_at + 1] != '#') {
            ++m_at;
            return;
        }
        const bool hex = m_xml[m_at + 2] == 'x';
        const std::size_t semicolon = m_xml.find(';', m_at + (hex ? 3 : 2));
        if (semicolon == std::string_view::npos) {
            m_stopped = true;
            return;
        }
        const char marker = hex ? 'x' : '#';
        for (std::size_t k = semicolon - 1; m_xml[k] != marker; --k) {
            if (!IsDigitOf(m_xml[k], hex)) {
                m_stopped = true;
                return;
            }
        }
        m_at = semicolon + 1;
    }

    // At "<?xml": the parser honours quotes only in the values of version, encoding and
    // standalone; anything else it reads over up to white space or '>'.
    void ReadDeclaration()
    {
        m_at += 5;
        while (!AtEnd() && !m_stopped) {
            if (Here() == '>') {
                ++m_at;
                return;
            }
            SkipSpace();
            if (AtEnd()) return;
            if (StartsWith("version", true) || StartsWith("encoding", true) || StartsWith("standalone", true)) {
                ReadDeclarationValue();
            } else {
                while (!AtEnd() && Here() != '>' && !IsSpace(Here())) ++m_at;
            }
        }
    }

    // name = value, quoted or not; the parser gives up on anything else.
    void ReadDeclarationValue()
    {
        while (!AtEnd() && IsNameChar(Here())) ++m_at;
        SkipSpace();
        if (AtEnd() || Here() != '=') {
            m_stopped = true;
            return;
        }
        ++m_at;
        SkipSpace();
        if (AtEnd()) {
            m_stopped = true;
        } else if (Here() == '"' || Here() == '\'') {
            SkipQuoted(Here());
        } else {
            for (; !AtEnd() && !IsSpace(Here()) && Here() != '/' && Here() != '>'; ++m_at) {
                if (Here() == '"' || Here() == '\'') {
                    m_stopped = true;
                    return;
                }
            }
        }
    }

    const std::string_view m_xml;
    const bool m_utf8;
    std::size_t m_at = 0;
    int m_depth = 0;
    int m_deepest = 0;
    int m_mostAttributes = 0;
    bool m_stopped = false;  // the parser gives up here
};

}  // namespace

int XmlNestingDepth(std::string_view xml, XmlReading reading)
{
    return NestingReader(xml, reading).Deepest();
}

int XmlMostAttributes(std::string_view xml, XmlReading reading)
{
    return NestingReader(xml, reading).MostAttributes();
}

bool XmlFitsTheParser(std::string_view xml, XmlReading reading)
{
    const NestingReader reader(xml, reading);
    return reader.Deepest() <= kMaxXmlNesting && reader.MostAttributes() <= kMaxXmlAttributes;
}

}  // namespace kit
