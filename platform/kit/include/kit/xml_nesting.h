// How deep TinyXML's parser descends into a document. It reads every element by recursion, so
// a document nested deep enough would exhaust the stack: the readers measure the depth first and
// refuse a document deeper than kMaxXmlNesting.
//
// The measure reads the text as the parser does, not by the XML standard: what the parser steps
// over (comments, CDATA sections, <!...> and other unknown tags, declarations, quoted attribute
// values, numeric character references, which it takes up to the next ';') hides the tags inside
// it, and reading ends where the parser gives up for good. The result is never below the depth
// the parser reaches, also when the document turns out not to be well-formed.
#pragma once

#include <string_view>

namespace kit {

inline constexpr int kMaxXmlNesting = 1000;

// How the parser is told to read the bytes: UTF-8 (the text must be valid UTF-8) or one byte
// to a character (TinyXML's legacy reading).
enum class XmlReading { Utf8, Legacy };

// The nesting depth of the deepest element of xml, read up to its first NUL as the parser reads
// a C string: 0 without elements, 1 for a lone root.
int XmlNestingDepth(std::string_view xml, XmlReading reading);

}  // namespace kit
