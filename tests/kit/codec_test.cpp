/*
 * Checks conversion between UTF-8 and GBK text: round trips of sample texts, the GBK byte length
 * of UTF-8 text, and what unconvertible or malformed bytes become. It also covers long inputs and
 * cutting UTF-8 to a byte limit without splitting a character. Parameterised cases carry a name
 * that gtest prints and uses in each test's name.
 */
#include "kit/codec.h"

#include <gtest/gtest.h>

namespace {

struct CodecCase {
    const char* name;
    std::string utf8;
    std::string gbk;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const CodecCase& c, std::ostream* os) { *os << c.name; }

class CodecRoundTrip : public testing::TestWithParam<CodecCase> {};

TEST_P(CodecRoundTrip, ConvertsBothWays)
{
    const auto& c = GetParam();
    EXPECT_EQ(kit::Utf8ToGbk(c.utf8), c.gbk);
    EXPECT_EQ(kit::GbkToUtf8(c.gbk), c.utf8);
    // GbkLength must agree with the size of the converted text.
    EXPECT_EQ(kit::GbkLength(c.utf8), c.gbk.size());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CodecRoundTrip,
    testing::Values(CodecCase{"empty", "", ""},
                    CodecCase{"ascii", "ID 0x123", "ID 0x123"},
                    CodecCase{"chinese", "帧ID", "\xD6\xA1ID"},
                    CodecCase{"mixed", "接收 Rx", "\xBD\xD3\xCA\xD5 Rx"},
                    CodecCase{"nul_inside", std::string("a\0b", 3), std::string("a\0b", 3)}),
    [](const auto& info) { return info.param.name; });

TEST(Codec, CharacterGbkLacksBecomesQuestionMark)
{
    // A four-byte character that GBK cannot hold becomes one '?' and counts as one byte.
    EXPECT_EQ(kit::Utf8ToGbk("a\xF0\x9F\x98\x80z"), "a?z");  // emoji
    EXPECT_EQ(kit::GbkLength("\xF0\x9F\x98\x80"), 1u);
}

TEST(Codec, InvalidUtf8BecomesQuestionMarkWithoutEatingFollowingText)
{
    // A lead byte without its continuation yields one '?', and the 'z' after it survives.
    EXPECT_EQ(kit::Utf8ToGbk("a\xE5z"), "a?z");
    EXPECT_EQ(kit::Utf8ToGbk("\x80\x80"), "??");
    EXPECT_EQ(kit::Utf8ToGbk("\xE5\xB8"), "?");  // truncated at the end
}

TEST(Codec, InvalidGbkBecomesReplacementCharacter)
{
    EXPECT_EQ(kit::GbkToUtf8("a\xFFz"), "a\xEF\xBF\xBDz");
    EXPECT_EQ(kit::GbkToUtf8("a\xD6"), "a\xEF\xBF\xBD");  // lead byte cut off at the end
}

TEST(Codec, LongTextsConvert)
{
    std::string utf8;
    // 50000 three-byte characters make 150000 UTF-8 bytes, which must become 100000 GBK bytes, two
    // per character.
    for (int i = 0; i < 50000; ++i) utf8 += "帧";
    const std::string gbk = kit::Utf8ToGbk(utf8);
    EXPECT_EQ(gbk.size(), 100000u);
    EXPECT_EQ(kit::GbkToUtf8(gbk), utf8);
}

struct PrefixCase {
    const char* name;
    std::string utf8;
    std::size_t maxBytes;
    std::string prefix;
};

void PrintTo(const PrefixCase& c, std::ostream* os)
{
    *os << c.name;
}

class Utf8Prefix : public testing::TestWithParam<PrefixCase> {};

TEST_P(Utf8Prefix, KeepsWholeCharactersOnly)
{
    EXPECT_EQ(kit::Utf8Prefix(GetParam().utf8, GetParam().maxBytes), GetParam().prefix);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8Prefix,
    testing::Values(PrefixCase{"shorter_whole", "帧ID", 10, "帧ID"}, PrefixCase{"exact_whole", "帧ID", 5, "帧ID"},
                    PrefixCase{"ascii_cut", "abcdef", 4, "abcd"}, PrefixCase{"after_a_character", "帧帧", 3, "帧"},
                    PrefixCase{"inside_a_character", "帧帧", 5, "帧"}, PrefixCase{"inside_the_first", "帧", 2, ""},
                    PrefixCase{"nothing", "abc", 0, ""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
