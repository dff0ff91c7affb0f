// How deep TinyXML's parser descends into a document, and how many attributes it reads at most
// on one element. It reads every element by recursion, so a document nested deep enough would
// exhaust the stack; and it compares every attribute's name with those of the attributes before
// it on its element, so an element of n attributes takes time with the square of n. The readers
// measure both first and refuse a document beyond kMaxXmlNesting or kMaxXmlAttributes.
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
inline constexpr int kMaxXmlAttributes = 256;

// How the parser is told to read the bytes: UTF-8 (the text must be valid UTF-8) or one byte
// to a character (TinyXML's legacy reading).
enum class XmlReading { Utf8, Legacy };

// The nesting depth of the deepest element of xml, read up to its first NUL as the parser reads
// a C string: 0 without elements, 1 for a lone root.
int XmlNestingDepth(std::string_view xml, XmlReading reading);

// The most attributes one element of xml holds, read as XmlNestingDepth reads.
int XmlMostAttributes(std::string_view xml, XmlReading reading);

// Whether the parser may be given xml: nested no deeper than kMaxXmlNesting, and no element with
// more than kMaxXmlAttributes attributes.
bool XmlFitsTheParser(std::string_view xml, XmlReading reading);

}  // namespace kit
