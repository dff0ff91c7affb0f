#include "kit/profile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

using testsupport::TempDir;

std::string Read(const std::string& path, const char* section, const char* key)
{
    std::string value = "<missing>";
    kit::ReadProfileString(path, section, key, value);
    return value;
}

struct LookupCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    std::string expected;
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class ProfileLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(ProfileLookup, FindsValue)
{
    TempDir dir;
    const auto& c = GetParam();
    EXPECT_EQ(Read(dir.write("a.ini", c.file), c.section, c.key), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProfileLookup,
    testing::Values(
        LookupCase{"plain", "[S]\r\nk=v\r\n", "S", "k", "v"},
        LookupCase{"case_insensitive", "[Sect]\nKey=v\n", "sECT", "kEY", "v"},
        LookupCase{"blanks_trimmed", "[ S ]\n  k  =  a b \t\n", "S", "k", "a b"},
        LookupCase{"cr_only_line_ends", "[S]\rk=1\rj=2\r", "S", "j", "2"},
        LookupCase{"empty_value", "[S]\nk=\n", "S", "k", ""},
        LookupCase{"first_key_wins", "[S]\nk=1\nk=2\n", "S", "k", "1"},
        LookupCase{"first_section_wins", "[S]\nk=1\n[S]\nk=2\nj=3\n", "S", "j", "<missing>"},
        LookupCase{"key_of_other_section", "[A]\nk=1\n[B]\nj=2\n", "B", "k", "<missing>"},
        LookupCase{"missing_section", "[A]\nk=1\n", "B", "k", "<missing>"},
        LookupCase{"value_with_equals", "[S]\nk=a=b\n", "S", "k", "a=b"},
        LookupCase{"line_without_equals", "[S]\ngarbage\nk=1\n", "S", "k", "1"},
        LookupCase{"gbk_value", "[S]\nk=\xD6\xA1\n", "S", "k", "帧"},
        LookupCase{"binary_garbage", std::string("\x00\xFF\n[S]\x01\nk=\x02v\n", 13), "S", "k", "\x02v"},
        LookupCase{"no_final_line_end", "[S]\nk=last", "S", "k", "last"}),
    [](const auto& info) { return info.param.name; });

TEST(Profile, MissingFileReadsAsEmpty)
{
    TempDir dir;
    EXPECT_EQ(Read(dir.file("none.ini"), "S", "k"), "<missing>");
}

TEST(Profile, VeryLongLineIsReadWhole)
{
    TempDir dir;
    const std::string longValue(100000, 'x');
    EXPECT_EQ(Read(dir.write("a.ini", "[S]\nk=" + longValue + "\n"), "S", "k"), longValue);
}

TEST(Profile, WriteCreatesFileSectionAndKeyAndKeepsOtherLines)
{
    TempDir dir;
    const auto path = dir.file("a.ini");
    ASSERT_TRUE(kit::WriteProfileString(path, "A", "x", "1"));
    ASSERT_TRUE(kit::WriteProfileString(path, "B", "y", "2"));
    ASSERT_TRUE(kit::WriteProfileString(path, "A", "z", "帧"));
    ASSERT_TRUE(kit::WriteProfileString(path, "a", "X", "3"));
    EXPECT_EQ(TempDir::read(path), "[A]\r\nx=3\r\nz=\xD6\xA1\r\n[B]\r\ny=2\r\n");
}

TEST(Profile, WriteKeepsCommentsAndUnrelatedText)
{
    TempDir dir;
    const auto path = dir.write("a.ini", "; comment\n[A]\nx=1\n\n[B]\ny=2\n");
    ASSERT_TRUE(kit::WriteProfileString(path, "A", "n", "new"));
    EXPECT_EQ(TempDir::read(path), "; comment\r\n[A]\r\nx=1\r\nn=new\r\n\r\n[B]\r\ny=2\r\n");
}

TEST(Profile, SeveralKeysAreWrittenInOrderInOneReplace)
{
    TempDir dir;
    const auto path = dir.write("a.ini", "[A]\nold=1\nkeep=2\n[B]\ny=3\n");
    ASSERT_TRUE(kit::WriteProfileStrings(path, "A", {{"new", "n"}, {"OLD", "4"}, {"later", "l"}}));
    EXPECT_EQ(TempDir::read(path), "[A]\r\nold=4\r\nkeep=2\r\nnew=n\r\nlater=l\r\n[B]\r\ny=3\r\n");

    // A blank key fails the whole write: the file keeps every earlier key as it was.
    EXPECT_FALSE(kit::WriteProfileStrings(path, "A", {{"first", "f"}, {" ", "x"}}));
    EXPECT_EQ(Read(path, "A", "first"), "<missing>");
    EXPECT_EQ(Read(path, "A", "old"), "4");
}

using Entries = std::vector<std::pair<std::string, std::string>>;

struct WriteCase {
    const char* name;
    std::string file;  // before the write
    const char* section;
    Entries entries;       // written together, in order
    std::string expected;  // the file after the write: CR LF line ends, GBK
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProfileWrite : public testing::TestWithParam<WriteCase> {};

// The file a write gives, written together and written one key after another.
TEST_P(ProfileWrite, GivesTheExpectedFile)
{
    const WriteCase& c = GetParam();
    TempDir dir;
    const std::string together = dir.write("together.ini", c.file);
    ASSERT_TRUE(kit::WriteProfileStrings(together, c.section, c.entries));
    EXPECT_EQ(TempDir::read(together), c.expected);
    const std::string oneByOne = dir.write("one_by_one.ini", c.file);
    for (const auto& [key, value] : c.entries) ASSERT_TRUE(kit::WriteProfileString(oneByOne, c.section, key, value));
    EXPECT_EQ(TempDir::read(oneByOne), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProfileWrite,
    testing::Values(
        WriteCase{"key_twice_in_its_section_takes_the_value_in_its_first_line",
                  "[A]\n X = 1\nx=2\n[B]\nx=3\n",
                  "A",
                  {{"x", "9"}},
                  "[A]\r\nX=9\r\nx=2\r\n[B]\r\nx=3\r\n"},
        WriteCase{"section_named_twice_is_written_in_its_first_place",
                  "[A]\nx=1\n[B]\ny=2\n[ a ]\nx=3\nz=4\n",
                  "a",
                  {{"x", "9"}, {"z", "8"}},
                  "[A]\r\nx=9\r\nz=8\r\n[B]\r\ny=2\r\n[ a ]\r\nx=3\r\nz=4\r\n"},
        WriteCase{"comments_and_blank_lines_are_kept",
                  "; head\n\n[A]\n; x=0\nx=1\nno key\n\n; tail\n\n[B]\n",
                  "A",
                  {{"y", "2"}, {"x", "3"}},
                  "; head\r\n\r\n[A]\r\n; x=0\r\nx=3\r\nno key\r\n\r\n; tail\r\ny=2\r\n\r\n[B]\r\n"},
        WriteCase{"missing_section_is_added_at_the_end",
                  "[B]\ny=1\n\n",
                  "A",
                  {{"x", "1"}, {"w", "帧"}},
                  "[B]\r\ny=1\r\n\r\n[A]\r\nx=1\r\nw=\xD6\xA1\r\n"},
        WriteCase{"key_given_twice_takes_its_last_value",
                  "[A]\nx=1\n",
                  "A",
                  {{"x", "2"}, {"n", "3"}, {"X", "4"}, {" N ", "5"}},
                  "[A]\r\nx=4\r\nn=5\r\n"},
        WriteCase{"lines_end_in_cr_lf", "[A]\rx=1\r\n[B]\ny=2", "B", {{"y", "3"}}, "[A]\r\nx=1\r\n[B]\r\ny=3\r\n"}),
    [](const auto& info) { return info.param.name; });

// Keys written together give the file that writing them one by one gives: a key the section holds
// takes its value in its first line, whatever its case; the others follow the section's last
// non-blank line in order; a key given twice keeps its last value. Random files of repeated
// sections, keys, blank lines and comments.
TEST(Profile, KeysWrittenTogetherGiveTheFileThatOneByOneGives)
{
    const std::string lines[] = {"[A]", "[ a ]", "[B]", "x=1", " X = 2", "y=3", "", "  ", "; x=c", "w", "w=4"};
    const std::string keys[] = {"x", "X", " y ", "w", "new", "NEW", "other"};
    std::mt19937 random(7);
    const auto pick = [&random](const auto& items) { return items[random() % std::size(items)]; };
    const TempDir dir(testsupport::MemoryFolder());
    for (int round = 0; round < 500; ++round) {
        std::string text;
        for (unsigned i = random() % 12; i > 0; --i) text += pick(lines) + "\n";
        std::vector<std::pair<std::string, std::string>> entries;
        for (unsigned i = random() % 6 + 1; i > 0; --i) entries.emplace_back(pick(keys), std::to_string(i));
        const std::string together = dir.write("together.ini", text);
        const std::string oneByOne = dir.write("one_by_one.ini", text);
        ASSERT_TRUE(kit::WriteProfileStrings(together, "A", entries));
        for (const auto& [key, value] : entries) ASSERT_TRUE(kit::WriteProfileString(oneByOne, "A", key, value));
        ASSERT_EQ(TempDir::read(together), TempDir::read(oneByOne)) << "file:\n" << text;
    }
}

TEST(Profile, FailedWriteReturnsFalseSaysWhyAndLeavesNothingBehind)
{
    TempDir dir;
    errno = 0;
    EXPECT_FALSE(kit::WriteProfileString(dir.file("no/such/a.ini"), "S", "k", "v"));
    EXPECT_EQ(errno, ENOENT);

    // The target is a folder: the final rename fails after the temporary file was written.
    std::filesystem::create_directory(dir.path() / "a.ini");
    errno = 0;
    EXPECT_FALSE(kit::WriteProfileString(dir.file("a.ini"), "S", "k", "v"));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "a.ini"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Sets the file's modification time to seconds before now, as of a file installed earlier.
void DateBack(const std::string& path, time_t seconds)
{
    const timespec times[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

timespec Modified(const std::string& path)
{
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mtim;
}

// A read sees the file as it is on disk, however the file changed since the last read.
TEST(ProfileReads, SeeEveryChangeOfAFileReadBefore)
{
    TempDir dir;
    const std::string path = dir.write("a.ini", "[S]\nk=1\nj=2\n");
    DateBack(path, 3600);
    EXPECT_EQ(Read(path, "S", "k"), "1");
    EXPECT_EQ(Read(path, "S", "j"), "2");

    // Changed in place by another program, to the same size.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "[S]\nk=3\nj=4\n";
    EXPECT_EQ(Read(path, "S", "k"), "3");

    // Replaced through the profile functions.
    DateBack(path, 7200);
    EXPECT_EQ(Read(path, "S", "k"), "3");
    ASSERT_TRUE(kit::WriteProfileString(path, "S", "k", "5"));
    EXPECT_EQ(Read(path, "S", "k"), "5");

    // Removed.
    DateBack(path, 10800);
    EXPECT_EQ(Read(path, "S", "j"), "4");
    std::filesystem::remove(path);
    EXPECT_EQ(Read(path, "S", "j"), "<missing>");
}

// A file system stamps times coarsely: a file written again at once may keep its stamp. The
// second write here gets the first one's stamp back, as on such a file system.
TEST(ProfileReads, SeeAFileChangedUnderTheSameStampSoonAfterItWasWritten)
{
    TempDir dir;
    const std::string path = dir.write("a.ini", "[S]\nk=1\n");
    EXPECT_EQ(Read(path, "S", "k"), "1");
    const timespec stamp = Modified(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "[S]\nk=2\n";
    const timespec times[2] = {stamp, stamp};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(Read(path, "S", "k"), "2");
}

class ProfileReadsOfADatedFile : public testing::TestWithParam<time_t> {};

// Every read sees the file as it is, whatever the file's date: a file dated ahead (a clock set
// back, a file copied from another machine) as one dated back, changed in place under the same
// stamp as one replaced.
TEST_P(ProfileReadsOfADatedFile, SeeTheFileAsItIs)
{
    TempDir dir;
    const std::string path = dir.write("cfg.ini", "[S]\nk=1\n");
    const timespec dated[2] = {{std::time(nullptr) + GetParam(), 0}, {std::time(nullptr) + GetParam(), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), dated, 0), 0);
    EXPECT_EQ(Read(path, "S", "k"), "1");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "[S]\nk=2\n";
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), dated, 0), 0);
    EXPECT_EQ(Read(path, "S", "k"), "2");
}

INSTANTIATE_TEST_SUITE_P(Dates, ProfileReadsOfADatedFile, testing::Values(-3600, 0, 86400), [](const auto& info) {
    return info.param < 0 ? std::string("an_hour_ago") : info.param == 0 ? std::string("now") : std::string("tomorrow");
});

// A reader of many keys reads the file once: its lookups answer from that reading.
TEST(ProfileFile, AnswersFromTheFileAsItWasRead)
{
    TempDir dir;
    const std::string path = dir.write("cfg.ini", "[DEVICEINFO]\nCOUNT=2\n1=a\n2=b\n");
    const kit::ProfileFile registry(path);
    std::filesystem::remove(path);
    std::string value;
    EXPECT_TRUE(registry.Read("deviceinfo", "count", value));
    EXPECT_EQ(value, "2");
    EXPECT_TRUE(registry.Read("DEVICEINFO", "2", value));
    EXPECT_EQ(value, "b");
    EXPECT_FALSE(registry.Read("DEVICEINFO", "3", value));
    EXPECT_FALSE(kit::ProfileFile(path).Read("DEVICEINFO", "COUNT", value));
}

struct NeighbourCase {
    const char* name;
    const char* settings;   // the ini file saved
    const char* neighbour;  // a file beside it
    bool removed;
};

void PrintTo(const NeighbourCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProfileNeighbours : public testing::TestWithParam<NeighbourCase> {};

// As written, a save removed every file beside it named after it, "." and six letters or digits:
// files users keep beside their settings. Only what a killed save left is removed now.
TEST_P(ProfileNeighbours, ASaveRemovesOnlyWhatKilledSavesOfItsFileLeft)
{
    const NeighbourCase& c = GetParam();
    TempDir dir;
    const std::string neighbour = dir.write(c.neighbour, std::string(1000, 'x'));
    ASSERT_TRUE(kit::WriteProfileString(dir.file(c.settings), "S", "k", "v"));
    EXPECT_EQ(!std::filesystem::exists(neighbour), c.removed);
    EXPECT_EQ(Read(dir.file(c.settings), "S", "k"), "v");
}

INSTANTIATE_TEST_SUITE_P(
    Names, ProfileNeighbours,
    testing::Values(NeighbourCase{"backup", "korvane.ini", "korvane.ini.backup", false},
                    NeighbourCase{"before", "cfg.ini", "cfg.ini.before", false},
                    NeighbourCase{"old_and_digits", "config.ini", "config.ini.old123", false},
                    NeighbourCase{"six_digits", "korvane.ini", "korvane.ini.000000", false},
                    NeighbourCase{"bak", "korvane.ini", "korvane.ini.bak", false},
                    NeighbourCase{"tilde", "korvane.ini", "korvane.ini~", false},
                    NeighbourCase{"hidden_copy", "korvane.ini", ".korvane.ini", false},
                    NeighbourCase{"hidden_with_six", "korvane.ini", ".korvane.ini.Ab12Cz", false},
                    NeighbourCase{"marked_not_hidden", "korvane.ini", "korvane.ini.Ab12Cz.saving", false},
                    NeighbourCase{"marked_five", "korvane.ini", ".korvane.ini.Ab12C.saving", false},
                    NeighbourCase{"marked_seven", "korvane.ini", ".korvane.ini.Ab12Cz9.saving", false},
                    NeighbourCase{"marked_not_letters", "korvane.ini", ".korvane.ini.Ab_2Cz.saving", false},
                    NeighbourCase{"marked_of_another_file", "korvane.ini", ".cfg.ini.Ab12Cz.saving", false},
                    NeighbourCase{"left_by_a_killed_save", "korvane.ini", ".korvane.ini.Ab12Cz.saving", true},
                    NeighbourCase{"left_with_digits", "cfg.ini", ".cfg.ini.000000.saving", true}),
    [](const auto& info) { return info.param.name; });

// A save under way holds its temporary file locked: another save leaves it, and a link that
// looks like one is no temporary file.
TEST(ProfileNeighbours, ASaveUnderWayAndALinkStay)
{
    TempDir dir;
    const std::string underWay = dir.write(".a.ini.Busy01.saving", "partial");
    const int fd = open(underWay.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    const std::string target = dir.write("kept.txt", "kept");
    std::filesystem::create_symlink(target, dir.path() / ".a.ini.Link01.saving");
    ASSERT_TRUE(kit::WriteProfileString(dir.file("a.ini"), "S", "k", "v"));
    close(fd);
    EXPECT_TRUE(std::filesystem::exists(underWay));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / ".a.ini.Link01.saving"));
    EXPECT_TRUE(std::filesystem::exists(target));
}

TEST(Profile, StructRoundTripAndEncoding)
{
    TempDir dir;
    const auto path = dir.file("a.ini");
    const unsigned char bytes[] = {0x01, 0xAB, 0xFF};
    ASSERT_TRUE(kit::WriteProfileStruct(path, "S", "rec", bytes, sizeof bytes));
    EXPECT_EQ(Read(path, "S", "rec"), "01ABFFAB");  // checksum 0x1AB & 0xFF

    unsigned char back[3] = {};
    EXPECT_TRUE(kit::ReadProfileStruct(path, "S", "rec", back, sizeof back));
    EXPECT_EQ(0, memcmp(back, bytes, sizeof bytes));
}

struct StructCase {
    const char* name;
    const char* stored;
    std::size_t size;
};

void PrintTo(const StructCase& c, std::ostream* os) { *os << c.name; }

class ProfileStructRejects : public testing::TestWithParam<StructCase> {};

TEST_P(ProfileStructRejects, LeavesBufferUntouched)
{
    TempDir dir;
    const auto path = dir.write("a.ini", std::string("[S]\nrec=") + GetParam().stored + "\n");
    unsigned char buffer[8] = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
    EXPECT_FALSE(kit::ReadProfileStruct(path, "S", "rec", buffer, GetParam().size));
    EXPECT_EQ(buffer[0], 0x55);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ProfileStructRejects,
    testing::Values(StructCase{"wrong_size", "01ABFFAB", 2}, StructCase{"bad_checksum", "01ABFFAC", 3},
                    StructCase{"not_hex", "01ZZFFAB", 3}, StructCase{"empty", "", 3},
                    StructCase{"odd_length", "01ABFFA", 3}),
    [](const auto& info) { return info.param.name; });

}  // namespace
