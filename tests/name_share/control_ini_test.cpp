/*
 * Tests CControlIni against ini files in a temporary folder: integers in decimal or hex, strings
 * into a fixed buffer or a std::string with their length limits and defaults, integers and
 * fixed-size records written back, and a loaded mode where one reading of the file answers later
 * reads until SetFile or a write reads it again.
 */
#include "name_share/ControlIni.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using name_share::CControlIni;
using testsupport::TempDir;

class ControlIniTest : public testing::Test {
protected:
    // Each call rewrites the same a.ini and returns a CControlIni pointed at it.
    CControlIni Ini(const std::string& content)
    {
        CControlIni ini;
        ini.SetFile(dir_.write("a.ini", content));
        return ini;
    }
    TempDir dir_;
};

struct ReadIntCase {
    const char* name;
    const char* stored;  // nullptr: key missing
    BOOL hex;
    BOOL result;
    int value;
};

void PrintTo(const ReadIntCase& c, std::ostream* os) { *os << c.name; }

class ReadIntTest : public ControlIniTest, public testing::WithParamInterface<ReadIntCase> {};

TEST_P(ReadIntTest, ParsesInRadix)
{
    const auto& c = GetParam();
    auto ini = Ini(c.stored ? std::string("[S]\nk=") + c.stored + "\n" : "[S]\n");
    int value = 0;
    EXPECT_EQ(ini.ReadInt("S", "k", &value, c.hex, 77), c.result);
    EXPECT_EQ(value, c.value);
}

// Hex reads base 16 with or without 0x, ffffffff wrapping to -1; decimal stops at the first
// non-digit, so 1A gives 1. Empty or missing returns FALSE, text with no number TRUE, and all
// three leave the default 77.
INSTANTIATE_TEST_SUITE_P(
    Values, ReadIntTest,
    testing::Values(ReadIntCase{"hex_1A", "1A", TRUE, TRUE, 26}, ReadIntCase{"dec_1A", "1A", FALSE, TRUE, 1},
                    ReadIntCase{"hex_prefix", "0x1f", TRUE, TRUE, 31}, ReadIntCase{"negative", "-12", FALSE, TRUE, -12},
                    ReadIntCase{"hex_all_ones", "ffffffff", TRUE, TRUE, -1},
                    ReadIntCase{"empty_keeps_default", "", FALSE, FALSE, 77},
                    ReadIntCase{"missing_keeps_default", nullptr, FALSE, FALSE, 77},
                    ReadIntCase{"no_number_keeps_default", "abc", FALSE, TRUE, 77},
                    ReadIntCase{"leading_blanks_trimmed", "   42", FALSE, TRUE, 42}),
    [](const auto& info) { return info.param.name; });

TEST_F(ControlIniTest, ReadIntStopsAtBufferOf254Characters)
{
    // 254 zeros followed by a 5: the 5 lies past the buffer and is never parsed.
    auto ini = Ini("[S]\nk=" + std::string(254, '0') + "5\n");
    // Starting at -1 shows that the 0 was parsed.
    int value = -1;
    EXPECT_TRUE(ini.ReadInt("S", "k", &value, FALSE, 9));
    EXPECT_EQ(value, 0);
}

TEST_F(ControlIniTest, ReadStringIntoBufferCutsToSizeLessOne)
{
    auto ini = Ini("[S]\nk=" + std::string(150, 'a') + "\n");
    char buffer[100];
    EXPECT_TRUE(ini.ReadString("S", "k", buffer, sizeof buffer, nullptr));
    EXPECT_EQ(std::string(buffer), std::string(99, 'a'));
}

TEST_F(ControlIniTest, ReadStringIntoBufferNeverSplitsACharacter)
{
    auto ini = Ini("[S]\nk=\xD6\xA1\xD6\xA1\n");  // two Chinese characters, 3 UTF-8 bytes each
    char buffer[6];
    // Six bytes hold one whole character and the NUL; the second character would cross the limit
    // and is dropped, not cut.
    EXPECT_TRUE(ini.ReadString("S", "k", buffer, sizeof buffer, nullptr));
    EXPECT_EQ(std::string(buffer), "帧");
}

TEST_F(ControlIniTest, ReadStringIntoBufferDefaults)
{
    auto ini = Ini("[S]\nempty=\n");
    char buffer[16];
    // With a default a missing key copies it and returns TRUE; without one the buffer is emptied
    // and FALSE returned; an empty stored value gives FALSE even with a default.
    EXPECT_TRUE(ini.ReadString("S", "missing", buffer, sizeof buffer, "dflt"));
    EXPECT_EQ(std::string(buffer), "dflt");
    EXPECT_FALSE(ini.ReadString("S", "missing", buffer, sizeof buffer, nullptr));
    EXPECT_EQ(std::string(buffer), "");
    EXPECT_FALSE(ini.ReadString("S", "empty", buffer, sizeof buffer, "dflt"));
}

TEST_F(ControlIniTest, ReadStringIntoTextObject)
{
    auto ini = Ini("[S]\nk=value\nempty=\nlong=" + std::string(300, 'z') + "\n");
    std::string value = "earlier";
    // Unlike the buffer form, a missing key with no default leaves the string untouched; an empty
    // value returns FALSE but still writes the default.
    EXPECT_FALSE(ini.ReadString("S", "missing", value, nullptr));
    EXPECT_EQ(value, "earlier");
    EXPECT_TRUE(ini.ReadString("S", "missing", value, "dflt"));
    EXPECT_EQ(value, "dflt");
    EXPECT_FALSE(ini.ReadString("S", "empty", value, "dflt"));
    EXPECT_EQ(value, "dflt");
    EXPECT_TRUE(ini.ReadString("S", "k", value, "dflt"));
    EXPECT_EQ(value, "value");
    EXPECT_TRUE(ini.ReadString("S", "long", value, nullptr));
    // The string form is cut at 259 characters.
    EXPECT_EQ(value, std::string(259, 'z'));
}

TEST_F(ControlIniTest, WriteIntFormats)
{
    CControlIni ini;
    ini.SetFile(dir_.file("w.ini"));
    ASSERT_TRUE(ini.WriteInt("S", "hex", 255, TRUE));
    ASSERT_TRUE(ini.WriteInt("S", "dec", -1, FALSE));
    std::string text;
    ini.ReadString("S", "hex", text, nullptr);
    // Hex is written lowercase with no prefix.
    EXPECT_EQ(text, "ff");
    ini.ReadString("S", "dec", text, nullptr);
    EXPECT_EQ(text, "-1");
}

TEST_F(ControlIniTest, StructOfOtherSizeIsRefused)
{
    CControlIni ini;
    ini.SetFile(dir_.file("w.ini"));
    const int record[4] = {1, 2, 3, 4};
    ASSERT_TRUE(ini.WriteStruct("S", "r", record, sizeof record));
    int back[4] = {};
    EXPECT_TRUE(ini.ReadStruct("S", "r", back, sizeof back));
    EXPECT_EQ(back[3], 4);
    // Reading one byte less than was written fails: sizes must match exactly.
    EXPECT_FALSE(ini.ReadStruct("S", "r", back, sizeof back - 1));
}

// Start-up reads thousands of keys of one file: loaded, the file is read once and every read
// answers from that reading, structs included, until SetFile or a write reads it anew.
TEST_F(ControlIniTest, ALoadedFileIsReadOnceUntilSetFileOrAWrite)
{
    const int record[2] = {7, 8};
    CControlIni ini = Ini("[S]\nk=1\n");
    ASSERT_TRUE(ini.WriteStruct("S", "r", record, sizeof record));
    ini.LoadFile();
    // With the file gone, the reads below can only come from the loaded reading.
    std::filesystem::remove(ini.m_strFile);
    int value = 0;
    EXPECT_TRUE(ini.ReadInt("S", "k", &value, FALSE, 0));
    EXPECT_EQ(value, 1);
    int back[2] = {};
    EXPECT_TRUE(ini.ReadStruct("S", "r", back, sizeof back));
    EXPECT_EQ(back[1], 8);

    // The write reads the file anew; the record lived only in the deleted file, so it is gone
    // while k reads 2.
    ASSERT_TRUE(ini.WriteInt("S", "k", 2, FALSE));
    EXPECT_TRUE(ini.ReadInt("S", "k", &value, FALSE, 0));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(ini.ReadStruct("S", "r", back, sizeof back));

    ini.LoadFile();
    // SetFile drops the loaded reading of a.ini, so k comes from b.ini.
    ini.SetFile(dir_.write("b.ini", "[S]\nk=3\n"));
    EXPECT_TRUE(ini.ReadInt("S", "k", &value, FALSE, 0));
    EXPECT_EQ(value, 3);
}

TEST_F(ControlIniTest, WriteWithoutFileFails)
{
    CControlIni ini;
    EXPECT_FALSE(ini.WriteString("S", "k", "v"));
}

}  // namespace
