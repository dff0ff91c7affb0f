/*
 * Tests how CGenGlobal reads the language list and selection from language/config.ini in the
 * module folder, saves the selection, and maps message box levels. The list is read from the
 * folder of the module running the code, so each case writes the config into a fresh temporary
 * folder and loads a probe copy from there.
 */
#include "name_share/GenGlobal.h"

#include "ProbeModule.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using testsupport::TempDir;

std::string Languages(const ProbeModule& probe, int newSel = -1)
{
    // One 64 KiB buffer serves every call; its text is copied into the returned string.
    static char out[1 << 16];
    // newSel -1 only reads; a value from 0 up is saved after the list is described.
    probe.function<void(int, char*, int)>("probe_languages")(newSel, out, sizeof out);
    return out;
}

struct LanguageCase {
    const char* name;
    std::string config;  // empty: no config.ini
    std::string expected;
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }

class LoadLanguagesTest : public testing::TestWithParam<LanguageCase> {};

TEST_P(LoadLanguagesTest, ReadsListAndSelection)
{
    TempDir folder;
    if (!GetParam().config.empty()) folder.write("language/config.ini", GetParam().config);
    ProbeModule probe(folder);
    EXPECT_EQ(Languages(probe), GetParam().expected);
}

// Count above the keys adds blank 0|0||| entries; missing fields read empty, non-numeric ids 0; a
// negative Count lists nothing yet Sel is still read; a selection beyond the list is kept.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadLanguagesTest,
    testing::Values(
        LanguageCase{"missing_file", "", "sel=0"},
        LanguageCase{"two_languages",
                     "[LANGUAGES]\r\nCount=2\r\n0=4|2|chs|Chinese.xml|\xD6\xD0\xCE\xC4\r\n1=9|1|enu|English.xml|English\r\n"
                     "[LAST]\r\nSel=1\r\n",
                     "4|2|chs|Chinese.xml|中文\n9|1|enu|English.xml|English\nsel=1"},
        LanguageCase{"count_beyond_keys", "[LANGUAGES]\nCount=2\n0=9|1|enu|English.xml|English\n",
                     "9|1|enu|English.xml|English\n0|0|||\nsel=0"},
        LanguageCase{"four_fields", "[LANGUAGES]\nCount=1\n0=9|1|enu|English.xml\n", "9|1|enu|English.xml|\nsel=0"},
        LanguageCase{"non_numeric_ids", "[LANGUAGES]\nCount=1\n0=x|y|l|f|n\n", "0|0|l|f|n\nsel=0"},
        LanguageCase{"negative_count", "[LANGUAGES]\nCount=-5\n0=9|1|a|b|c\n[LAST]\nSel=7\n", "sel=7"},
        LanguageCase{"selection_out_of_list_kept", "[LANGUAGES]\nCount=0\n[LAST]\nSel=99999\n", "sel=99999"}),
    [](const auto& info) { return info.param.name; });

TEST(LoadLanguages, HugeCountIsBounded)
{
    TempDir folder;
    folder.write("language/config.ini", "[LANGUAGES]\nCount=2000000000\n");
    ProbeModule probe(folder);
    const std::string text = Languages(probe);
    EXPECT_EQ(text.substr(text.size() - 5), "sel=0");
    // A Count of 2000000000 still yields at most 1000 lines.
    EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 1000);
}

TEST(SaveLanguageSel, WritesSelectionAndKeepsList)
{
    TempDir folder;
    const auto config = folder.write("language/config.ini", "[LANGUAGES]\r\nCount=1\r\n0=9|1|enu|English.xml|English\r\n");
    ProbeModule probe(folder);
    Languages(probe, 3);
    EXPECT_EQ(Languages(probe), "9|1|enu|English.xml|English\nsel=3");
    // The list lines stay byte for byte, line endings included, and a [LAST] section is appended.
    EXPECT_EQ(TempDir::read(config), "[LANGUAGES]\r\nCount=1\r\n0=9|1|enu|English.xml|English\r\n[LAST]\r\nSel=3\r\n");
}

TEST(MessageBoxLevels, CaptionsAndDefaultIcons)
{
    struct Expected {
        int level;
        const char* caption;
        unsigned type;
    };
    for (const auto& e : {Expected{0, "Information", 0x40}, Expected{1, "Warning", 0x20}, Expected{2, "Error", 0x10}}) {
        name_share::MessageBoxLevel style{};
        ASSERT_TRUE(name_share::FindMessageBoxLevel(e.level, style));
        EXPECT_STREQ(style.caption, e.caption);
        EXPECT_EQ(style.type, e.type);
    }
    name_share::MessageBoxLevel style{};
    EXPECT_FALSE(name_share::FindMessageBoxLevel(3, style));
    EXPECT_FALSE(name_share::FindMessageBoxLevel(-1, style));
}

}  // namespace
