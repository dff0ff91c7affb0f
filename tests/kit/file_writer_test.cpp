// Saving a file whole or not at all: the new content is written beside the file under a hidden,
// marked name and takes the file's place only when complete; a failure leaves the file as it was.
#include "kit/file_writer.h"

#include "FileSizeLimit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <set>

namespace {

using testsupport::TempDir;
namespace fs = std::filesystem;

std::set<std::string> Names(const TempDir& dir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
    return names;
}

bool Write(kit::FileReplacement& file, std::string_view bytes)
{
    return kit::WriteAll(file.Descriptor(), bytes);
}

TEST(FileReplacement, WritesBesideTheFileUnderAHiddenMarkedNameAndReplacesItWhenCommitted)
{
    TempDir dir;
    const std::string path = dir.write("frames.csv", "earlier");
    kit::FileReplacement file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_TRUE(file.ReplacesExisting());
    ASSERT_TRUE(Write(file, "new"));
    const std::set<std::string> during = Names(dir);
    ASSERT_EQ(during.size(), 2u);
    EXPECT_TRUE(std::regex_match(*during.begin(), std::regex(R"(\.frames\.csv\.[A-Za-z0-9]{6}\.saving)")))
        << *during.begin();
    EXPECT_EQ(TempDir::read(path), "earlier");
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(TempDir::read(path), "new");
    EXPECT_EQ(Names(dir), std::set<std::string>{"frames.csv"});
}

TEST(FileReplacement, DiscardLeavesTheFileAsItWasOrNoFile)
{
    TempDir dir;
    const std::string earlier = dir.write("earlier.txt", "earlier");
    for (const std::string& path : {earlier, dir.file("fresh.txt")}) {
        kit::FileReplacement file;
        ASSERT_TRUE(file.Open(path));
        ASSERT_TRUE(Write(file, "new"));
        file.Discard();
    }
    kit::FileReplacement{}.Open(dir.file("dropped.txt"));  // dropped by the destructor
    EXPECT_EQ(Names(dir), std::set<std::string>{"earlier.txt"});
    EXPECT_EQ(TempDir::read(earlier), "earlier");
}

// As written, a save emptied the file first: the file of the name was lost when the disk was full.
TEST(FileWriter, AFullDiskLeavesTheFileAsItWas)
{
    TempDir dir;
    const std::string path = dir.write("frames.txt", "earlier");
    kit::FileWriter writer;
    bool closed = true;
    {
        testsupport::FileSizeLimit fullDisk(4096);
        ASSERT_TRUE(writer.Create(path));
        writer.Pending() = std::string(10000, 'x');
        closed = writer.Close();
    }
    EXPECT_FALSE(closed);
    EXPECT_EQ(TempDir::read(path), "earlier");
    EXPECT_EQ(Names(dir), std::set<std::string>{"frames.txt"});
}

// A save through a link writes the file it names, as writing the name in place did; the link stays.
TEST(FileReplacement, ReplacesTheFileALinkNamesAndKeepsTheLink)
{
    TempDir dir;
    fs::create_directory(dir.path() / "real");
    const std::string existing = dir.write("real/existing.csv", "earlier");
    fs::create_symlink(existing, dir.path() / "existing.csv");
    fs::create_symlink("real/missing.csv", dir.path() / "missing.csv");
    for (const char* name : {"existing.csv", "missing.csv"}) {
        ASSERT_TRUE(kit::ReplaceFileAtomically(dir.file(name), "new")) << name;
        EXPECT_TRUE(fs::is_symlink(dir.path() / name)) << name;
        EXPECT_EQ(TempDir::read(dir.file(name)), "new") << name;
    }
    EXPECT_EQ(Names(dir), (std::set<std::string>{"existing.csv", "missing.csv", "real"}));
}

TEST(FileReplacement, KeepsThePermissionsOfTheFileItReplaces)
{
    TempDir dir;
    const std::string path = dir.write("private.ini", "earlier");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(kit::ReplaceFileAtomically(path, "new"));
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(FileReplacement, ADeviceUnderTheNameIsWrittenItself)
{
    kit::FileReplacement file;
    ASSERT_TRUE(file.Open("/dev/null"));
    ASSERT_TRUE(Write(file, "bytes"));
    ASSERT_TRUE(file.Commit());
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(FileReplacement, WhatCannotBeOpenedSaysWhyAndLeavesNothing)
{
    TempDir dir;
    fs::create_directory(dir.path() / "folder");
    fs::create_symlink("loop", dir.path() / "loop");
    const struct {
        std::string path;
        int error;
    } cases[] = {{dir.file("folder"), EISDIR}, {dir.file("missing/a.csv"), ENOENT}, {dir.file("loop"), ELOOP}};
    for (const auto& c : cases) {
        kit::FileReplacement file;
        errno = 0;
        EXPECT_FALSE(file.Open(c.path)) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
    }
    EXPECT_EQ(Names(dir), (std::set<std::string>{"folder", "loop"}));
}

}  // namespace
