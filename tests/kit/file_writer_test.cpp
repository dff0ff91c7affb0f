// Saving a file whole or not at all: the new content is written beside the file under a hidden,
// marked name and takes the file's place only when complete; a failure leaves the file as it was.
#include "kit/file_writer.h"

#include "kit/codec.h"

#include "FileSizeLimit.h"
#include "LateReader.h"
#include "NestedXml.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <thread>

namespace {

using testsupport::Repeat;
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
    return kit::WriteAll(file.Descriptor(), bytes) == bytes.size();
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

// The one name in dir that was not among before; empty when there is no such single name.
std::string NameAdded(const TempDir& dir, const std::set<std::string>& before)
{
    std::set<std::string> added;
    std::ranges::set_difference(Names(dir), before, std::inserter(added, added.end()));
    return added.size() == 1 ? *added.begin() : std::string();
}

// What the temporary name of a save makes of a long name.
enum class Temporary {
    KeepsTheName,
    CutsTheName,
    None,  // the name passes the system's limit: no save of it can be made
};

struct LongNameCase {
    const char* label;
    std::string name;
    Temporary temporary;
};

void PrintTo(const LongNameCase& c, std::ostream* os)
{
    *os << c.label;
}

class FileReplacementOfALongName : public testing::TestWithParam<LongNameCase> {};

// As written, the temporary name was the name and fifteen bytes more: a name of 241 to 255 bytes,
// legal itself, gave one too long for the folder and no save of it could be made. Then, with that
// name cut, a name over the limit opened, took the whole content and failed only at the commit.
TEST_P(FileReplacementOfALongName, IsSavedNewAndOverAnEarlierSaveOrRefusedAtOnce)
{
    const LongNameCase& c = GetParam();
    ASSERT_EQ(c.temporary == Temporary::None, c.name.size() > std::size_t{NAME_MAX});
    TempDir dir;
    const std::string path = dir.file(c.name);
    if (c.temporary == Temporary::None) {
        kit::FileReplacement file;
        errno = 0;
        EXPECT_FALSE(file.Open(path));
        EXPECT_EQ(errno, ENAMETOOLONG) << std::strerror(errno);
        EXPECT_EQ(Names(dir), std::set<std::string>{});
        return;
    }
    for (const char* content : {"first", "second"}) {
        SCOPED_TRACE(content);
        const std::set<std::string> before = Names(dir);
        kit::FileReplacement file;
        ASSERT_TRUE(file.Open(path)) << std::strerror(errno);
        ASSERT_TRUE(Write(file, content));
        const std::string temporary = NameAdded(dir, before);
        ASSERT_TRUE(temporary.starts_with('.') && temporary.ends_with(".saving")) << temporary;
        const std::string_view rest = std::string_view(temporary).substr(1);
        const std::size_t kept =
            std::mismatch(rest.begin(), rest.end(), c.name.begin(), c.name.end()).first - rest.begin();
        if (c.temporary == Temporary::KeepsTheName) EXPECT_EQ(kept, c.name.size()) << temporary;
        // A cut in the middle of a character would leave a name that is not UTF-8.
        else EXPECT_EQ(kit::Utf8Prefix(c.name, kept).size(), kept) << temporary;
        ASSERT_TRUE(file.Commit());
        EXPECT_EQ(TempDir::read(path), content);
        EXPECT_EQ(Names(dir), std::set<std::string>{c.name});
    }
}

INSTANTIATE_TEST_SUITE_P(Names, FileReplacementOfALongName,
                         testing::Values(LongNameCase{"ascii_240", std::string(240, 'a'), Temporary::KeepsTheName},
                                         LongNameCase{"ascii_241", std::string(241, 'a'), Temporary::CutsTheName},
                                         LongNameCase{"ascii_255", std::string(255, 'a'), Temporary::CutsTheName},
                                         LongNameCase{"ascii_256", std::string(256, 'a'), Temporary::None},
                                         LongNameCase{"ascii_300", std::string(300, 'a'), Temporary::None},
                                         LongNameCase{"wide_240", Repeat("错", 80), Temporary::KeepsTheName},
                                         LongNameCase{"wide_241", Repeat("错", 80) + "a", Temporary::CutsTheName},
                                         LongNameCase{"wide_247", Repeat("错", 81) + ".csv", Temporary::CutsTheName},
                                         LongNameCase{"wide_255", Repeat("错", 85), Temporary::CutsTheName},
                                         LongNameCase{"wide_256", Repeat("错", 85) + "a", Temporary::None},
                                         LongNameCase{"wide_300", Repeat("错", 100), Temporary::None}),
                         [](const auto& info) { return info.param.label; });

// What a killed save left: the temporary file of a save that ended without removing it.
std::string LeaveStaleTemporary(const TempDir& dir, const std::string& name)
{
    const std::set<std::string> before = Names(dir);
    kit::FileReplacement file;
    if (!file.Open(dir.file(name))) return std::string();
    const std::string temporary = NameAdded(dir, before);
    file.Discard();
    dir.write(temporary, "partial");
    return temporary;
}

// Two long names alike up to where their temporary names cut them must not take each other's
// leftovers for their own.
TEST(FileReplacement, ASaveOfALongNameRemovesOnlyWhatKilledSavesOfThatNameLeft)
{
    TempDir dir;
    const std::string names[] = {Repeat("错", 82) + "1.csv", Repeat("错", 82) + "2.csv"};
    const std::string stale[] = {LeaveStaleTemporary(dir, names[0]), LeaveStaleTemporary(dir, names[1])};
    ASSERT_FALSE(stale[0].empty() || stale[1].empty());
    ASSERT_EQ(kit::ReplaceFileAtomically(dir.file(names[0]), "saved"), kit::SaveResult::Saved);
    EXPECT_EQ(Names(dir), (std::set<std::string>{names[0], stale[1]}));
    ASSERT_EQ(kit::ReplaceFileAtomically(dir.file(names[1]), "saved"), kit::SaveResult::Saved);
    EXPECT_EQ(Names(dir), (std::set<std::string>{names[0], names[1]}));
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
        ASSERT_EQ(kit::ReplaceFileAtomically(dir.file(name), "new"), kit::SaveResult::Saved) << name;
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
    ASSERT_EQ(kit::ReplaceFileAtomically(path, "new"), kit::SaveResult::Saved);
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

// Where someone reads a pipe under the name, the writes wait for the reader: the whole content
// goes through, more than the pipe holds at once.
TEST(FileWriter, APipeThatIsReadTakesTheWholeContent)
{
    TempDir dir;
    const std::string pipe = dir.file("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opened before the writer, which would find nobody reading otherwise.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    std::string content;
    for (int i = 0; content.size() <= std::size_t{1} << 20; ++i) content += std::to_string(i) + "\n";
    std::string received;
    kit::FileWriter writer;
    const bool created = writer.Create(pipe);
    EXPECT_TRUE(created) << std::strerror(errno);
    if (created) {
        // Reads that wait: with a writer there, only its close ends them.
        ASSERT_EQ(::fcntl(reader, F_SETFL, 0), 0);
        std::thread reading([reader, &received] {
            char chunk[65536];
            for (ssize_t n; (n = ::read(reader, chunk, sizeof chunk)) != 0;) {
                if (n > 0) received.append(chunk, static_cast<std::size_t>(n));
                else if (errno != EINTR) break;
            }
        });
        writer.Pending() = content;
        writer.Written();
        EXPECT_TRUE(writer.Close()) << std::strerror(errno);
        reading.join();
    }
    ::close(reader);
    EXPECT_EQ(received.size(), content.size());
    EXPECT_TRUE(received == content);
}

TEST(FileReplacement, WhatCannotBeOpenedSaysWhyAndLeavesNothing)
{
    TempDir dir;
    fs::create_directory(dir.path() / "folder");
    fs::create_symlink("loop", dir.path() / "loop");
    dir.write("file.txt", "a file");
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    const struct {
        std::string path;
        int error;
        bool existing;  // what ReplacesExisting says then: whether something was under the name
    } cases[] = {{dir.file("folder"), EISDIR, true},
                 {dir.file("missing/a.csv"), ENOENT, false},
                 {dir.file("loop"), ELOOP, false},
                 {dir.file("loop/a.csv"), ELOOP, false},
                 {dir.file("file.txt/a.csv"), ENOTDIR, false},
                 // As written, the open waited for a reader without end.
                 {dir.file("pipe"), ENXIO, true},
                 // As written, the temporary file was made in the working folder and took the whole
                 // content before the save failed.
                 {"", ENOENT, false}};
    const std::set<std::string> present = Names(dir);
    // So that what an empty name leaves is seen.
    const fs::path workingFolder = fs::current_path();
    fs::current_path(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE('"' + c.path + '"');
        kit::FileReplacement file;
        // An open that waits for a reader returns, and the row fails instead of hanging.
        testsupport::LateReader lateReader(c.path);
        errno = 0;
        const bool opened = file.Open(c.path);
        const int error = errno;
        lateReader.Cancel();
        EXPECT_FALSE(opened) << (lateReader.Came() ? "the open waited for a reader" : "");
        EXPECT_EQ(error, c.error) << std::strerror(error);
        EXPECT_EQ(file.ReplacesExisting(), c.existing);
        EXPECT_EQ(Names(dir), present);
    }
    fs::current_path(workingFolder);
}

constexpr uid_t kNobody = 65534;

// Makes a process of root's run as the user nobody; what failed, empty when nothing did.
std::string DropPrivileges()
{
    if (::geteuid() != 0) return std::string();
    if (::setgroups(0, nullptr) != 0) return std::string("setgroups: ") + std::strerror(errno);
    if (::setgid(kNobody) != 0) return std::string("setgid: ") + std::strerror(errno);
    if (::setuid(kNobody) != 0) return std::string("setuid: ") + std::strerror(errno);
    return std::string();
}

// What a check in another process found, or why it could not be made there (empty when it was).
struct CheckReport {
    std::string cannot;
    std::string said;
};

// What check reports, run in a child process whose working folder is folder; where this process
// is root, the child runs as nobody, whom the permissions of files hold to them. Root enters the
// folder first: nobody then reaches it by relative names however closed the folders above it are
// (a TMPDIR under a folder that only its owner may enter).
CheckReport AsAnUnprivilegedUser(const fs::path& folder, const std::function<CheckReport()>& check)
{
    int report[2];
    if (::pipe(report) != 0) return {{}, std::string("pipe: ") + std::strerror(errno)};
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return {{}, std::string("fork: ") + std::strerror(error)};
    }
    if (child == 0) {
        ::close(report[0]);
        CheckReport found;
        if (::chdir(folder.c_str()) != 0) found.said = std::string("chdir: ") + std::strerror(errno);
        else if (const std::string dropped = DropPrivileges(); !dropped.empty())
            found.cannot = "root cannot become the user nobody here (" + dropped + ")";
        else found = check();
        kit::WriteAll(report[1], found.cannot + '\0' + found.said);
        ::_exit(0);
    }
    ::close(report[1]);
    std::string written;
    char chunk[256];
    for (ssize_t n; (n = ::read(report[0], chunk, sizeof chunk)) > 0;)
        written.append(chunk, static_cast<std::size_t>(n));
    ::close(report[0]);
    const std::size_t end = written.find('\0');
    CheckReport found;
    if (end == std::string::npos) found.said = "nothing reported";
    else found = {written.substr(0, end), written.substr(end + 1)};
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        found.said += " (the child did not exit)";
    return found;
}

// Root searches any folder whatever its permissions say: where the tests run as root, the save is
// tried as nobody.
TEST(FileReplacement, AFolderOnTheWayThatMayNotBeSearchedSaysSoAndLeavesNothing)
{
    TempDir dir;
    // A user other than root reaches the locked folder: its refusal is the one seen.
    fs::permissions(dir.path(), fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
    const fs::path locked = dir.path() / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_write);
    const CheckReport found = AsAnUnprivilegedUser(dir.path(), [] {
        // Where permissions do not hold this user (a file system that keeps none, a capability
        // that overrides them), the refusal cannot be seen.
        if (::faccessat(AT_FDCWD, ".", X_OK, AT_EACCESS) != 0)
            return CheckReport{"the test folder may not be searched", {}};
        if (::faccessat(AT_FDCWD, "locked", X_OK, AT_EACCESS) == 0)
            return CheckReport{"the locked folder may be searched", {}};
        kit::FileReplacement file;
        errno = 0;
        if (file.Open("locked/a.csv")) return CheckReport{{}, "opened"};
        return CheckReport{{},
                           std::string("refused: ") + std::strerror(errno) +
                               (file.ReplacesExisting() ? ", a file under the name" : "")};
    });
    fs::permissions(locked, fs::perms::owner_all);
    if (!found.cannot.empty()) GTEST_SKIP() << found.cannot;
    EXPECT_EQ(found.said, "refused: Permission denied");
    EXPECT_TRUE(fs::is_empty(locked));
}

}  // namespace
