// The depth the XML readers measure before they let TinyXML parse a document: what the parser
// steps over hides the tags inside it, in both readings of the bytes.
#include "kit/xml_nesting.h"

#include "NestedXml.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kit::XmlReading;
using testsupport::Repeat;

// Deep enough that a measure stopping early would show, since the deep cases expect the whole
// depth.
constexpr int kDeep = 40000;

// Rounds of 900 elements opened and 900 end tags that opening and closing hide from the parser:
// a count that takes those end tags for real ones never passes 901.
std::string HiddenEndTags(const std::string& opening, const std::string& closing, int rounds = 50)
{
    // Worked count: each round opens 900 elements, and the opening text swallows the 900 end tags
    // up to the closing text, so all 900 stay open. After 50 rounds that is 45000 levels, plus
    // <r>, giving 45001.
    return "<r>" + Repeat(Repeat("<a>", 900) + opening + Repeat("</a>", 900) + closing, rounds);
}

// Expected depth for each reading of the same bytes. Only the byte-order-mark cases differ.
struct NestingCase {
    const char* name;
    std::string xml;
    int utf8;    // the depth reading UTF-8
    int legacy;  // reading one byte to a character
};

void PrintTo(const NestingCase& c, std::ostream* os)
{
    *os << c.name;
}

class XmlNesting : public testing::TestWithParam<NestingCase> {};

// The same bytes are measured in both readings, each against its own expectation.
TEST_P(XmlNesting, IsTheDepthTheParserReaches)
{
    EXPECT_EQ(kit::XmlNestingDepth(GetParam().xml, XmlReading::Utf8), GetParam().utf8);
    EXPECT_EQ(kit::XmlNestingDepth(GetParam().xml, XmlReading::Legacy), GetParam().legacy);
}

// Each case puts end tags, or a long run of start tags, where the parser steps over them, so only
// elements the parser reaches count. An empty document measures 0 and siblings never add to the
// depth.
INSTANTIATE_TEST_SUITE_P(
    Documents, XmlNesting,
    testing::Values(
        NestingCase{"empty", "", 0, 0}, NestingCase{"lone_root", "<r/>", 1, 1},
        NestingCase{"leaf_counts_at_its_level", "<r><a><b/></a></r>", 3, 3},
        NestingCase{"siblings_do_not_add_up", "<r><a/><a></a><a x='1'/></r>", 2, 2},
        NestingCase{"end_tags_in_a_comment", "<r><!--</a></a>--><a><a/></a></r>", 3, 3},
        NestingCase{"end_tags_in_cdata", "<r><![CDATA[</a></a>]]><a/></r>", 2, 2},
        NestingCase{"end_tags_in_quoted_values", "<r x=\"</a></a>\" y='</a>\"'><a/></r>", 2, 2},
        NestingCase{"gt_and_slash_in_a_quoted_value", "<r x=\"/>\"><a/></r>", 2, 2},
        NestingCase{"end_tag_in_a_hexadecimal_reference", "<r>&#x</a>x;<a/></r>", 2, 2},
        NestingCase{"end_tag_in_a_decimal_reference", "<r>&#</a>#65;<a/></r>", 2, 2},
        NestingCase{"reference_carries_a_value_past_its_quote", "<r x=\"&#x\"</a>x;\"><a/></r>", 2, 2},
        NestingCase{"reference_the_parser_refuses_ends_the_reading", "<r>&#x<a>;<a/></r>", 1, 1},
        NestingCase{"end_tag_in_a_declaration_value", "<r><?xml version=\"</r>\"?><a/></r>", 2, 2},
        NestingCase{"declaration_ignores_quotes_of_other_names", "<r><?xml x=\"></r>\"?><a/></r>", 1, 1},
        NestingCase{"unknown_tag_ends_at_its_first_gt", "<r><1 \"><a><a/></a></r>", 3, 3},
        NestingCase{"doctype_ends_at_its_first_gt", "<r><!DOCTYPE \"><a/>\"></r>", 2, 2},
        NestingCase{"end_tags_before_the_root", "</a></a><r><a/></r>", 2, 2},
        NestingCase{"text_after_the_root_ends_the_document", "<r/>text<a><a/></a>", 1, 1},
        NestingCase{"nul_ends_the_document", std::string("<r/>\0<a><b/></a>", 16), 1, 1},
        // Reading UTF-8 the parser skips a byte-order mark as white space.
        NestingCase{"byte_order_mark_after_the_root", "<r/>\xEF\xBB\xBF<a><b/></a>", 2, 1},
        NestingCase{"byte_order_mark_before_a_declaration_value", "<r><?xml\xEF\xBB\xBFversion=\"><a/>\"?></r>", 1, 2},
        NestingCase{"deep_behind_a_comment", testsupport::NestedBehindAComment(kDeep), kDeep + 1, kDeep + 1},
        NestingCase{"deep_behind_an_unknown_tag", "<r><1 \"" + Repeat("<a>", kDeep), kDeep, kDeep},
        NestingCase{"end_tags_hidden_in_declarations", HiddenEndTags("<?xml version=\"", "\"?>"), 45001, 45001},
        NestingCase{"end_tags_hidden_in_references", HiddenEndTags("&#x", "x;"), 45001, 45001},
        NestingCase{"end_tags_hidden_in_attribute_references", HiddenEndTags("<b c=\"&#x\"", "x;\"/>"), 45002, 45002}),
    [](const auto& info) { return info.param.name; });

// The expected largest number of attributes on one element, the same in both readings.
struct AttributesCase {
    const char* name;
    std::string xml;
    int most;
};

void PrintTo(const AttributesCase& c, std::ostream* os)
{
    *os << c.name;
}

class XmlAttributes : public testing::TestWithParam<AttributesCase> {};

// The largest count on a single element is wanted, not the document's total: in
// most_of_one_element, b's three beat the one each of r and c.
TEST_P(XmlAttributes, AreTheMostOfOneElement)
{
    EXPECT_EQ(kit::XmlMostAttributes(GetParam().xml, XmlReading::Utf8), GetParam().most);
    EXPECT_EQ(kit::XmlMostAttributes(GetParam().xml, XmlReading::Legacy), GetParam().most);
}

// Text that only looks like attributes, whether in quoted values, a comment or the XML
// declaration, must not count.
INSTANTIATE_TEST_SUITE_P(
    Documents, XmlAttributes,
    testing::Values(AttributesCase{"none", "<r><a/></r>", 0},
                    AttributesCase{"most_of_one_element", "<r a='1'><b x=\"1\" y='2' z=3/><c d='4'/></r>", 3},
                    AttributesCase{"equals_in_quoted_values", "<r a='x=y' b=\"==\"/>", 2},
                    AttributesCase{"in_a_comment", "<r><!-- <a b='1' c='2'/> --></r>", 0},
                    AttributesCase{"in_the_declaration", "<?xml version='1.0' encoding='GB2312'?><r/>", 0}),
    [](const auto& info) { return info.param.name; });

// Both limits are checked at their edge: exactly kMaxXmlAttributes on one element and
// kMaxXmlNesting unclosed start tags pass, and one more of either is refused.
TEST(XmlFitsTheParser, UpToTheLimits)
{
    // Builds one element with distinct attribute names a0, a1 and so on, all holding '1'.
    const auto element = [](int attributes) {
        std::string xml = "<r";
        for (int i = 0; i < attributes; ++i) xml += " a" + std::to_string(i) + "='1'";
        return xml + "/>";
    };
    for (XmlReading reading : {XmlReading::Utf8, XmlReading::Legacy}) {
        EXPECT_TRUE(kit::XmlFitsTheParser(element(kit::kMaxXmlAttributes), reading));
        EXPECT_FALSE(kit::XmlFitsTheParser(element(kit::kMaxXmlAttributes + 1), reading));
        // Unclosed start tags still count as levels, so n repeats of <a> measure n deep.
        EXPECT_TRUE(kit::XmlFitsTheParser(Repeat("<a>", kit::kMaxXmlNesting), reading));
        EXPECT_FALSE(kit::XmlFitsTheParser(Repeat("<a>", kit::kMaxXmlNesting + 1), reading));
    }
}

}  // namespace
