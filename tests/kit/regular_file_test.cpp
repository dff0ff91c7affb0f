/*
 * Checks that kit::OpenRegularFile and kit::ReadRegularFile accept a path only when it names a
 * regular file. Each case builds its path in the fixture's fresh temporary folder, then calls both
 * functions on it. A path that opens must give its three bytes "abc". ReadRegularFile adds them to
 * what the string already held and fills the stat record; on failure the string keeps its text and
 * the size stays zero.
 */
#include "kit/regular_file.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using testsupport::TempDir;

struct NamedFileCase {
    const char* name;
    // Makes the path in the folder; the path.
    std::function<std::string(const TempDir&)> make;
    bool opens;
};

void PrintTo(const NamedFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class NamedFile : public testing::TestWithParam<NamedFileCase> {
protected:
    TempDir dir;
};

// Nothing but a regular file opens, and nothing waits: a pipe without a writer fails at once.
TEST_P(NamedFile, OpensOnlyARegularFile)
{
    const NamedFileCase& c = GetParam();
    // The maker runs inside the test body, so a failed mkfifo check is reported against this case.
    const std::string path = c.make(dir);

    std::FILE* file = kit::OpenRegularFile(path);
    EXPECT_EQ(file != nullptr, c.opens);
    if (file) {
        char bytes[8] = {};
        EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file), 3u);
        EXPECT_EQ(std::string(bytes), "abc");
        std::fclose(file);
    }

    std::string bytes = "kept";
    struct stat status {};
    EXPECT_EQ(kit::ReadRegularFile(path, bytes, &status), c.opens);
    // Appending rather than replacing: "kept" plus the file's "abc" gives "keptabc".
    EXPECT_EQ(bytes, c.opens ? "keptabc" : "kept");
    EXPECT_EQ(status.st_size, c.opens ? 3 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, NamedFile,
    testing::Values(NamedFileCase{"regular", [](const TempDir& d) { return d.write("a.ini", "abc"); }, true},
                    NamedFileCase{"missing", [](const TempDir& d) { return d.file("missing.ini"); }, false},
                    NamedFileCase{"folder",
                                  [](const TempDir& d) {
                                      // A folder given an ini file's name, so only its kind, not
                                      // its name, can make it fail.
                                      std::filesystem::create_directory(d.path() / "folder.ini");
                                      return d.file("folder.ini");
                                  },
                                  false},
                    NamedFileCase{"pipe",
                                  [](const TempDir& d) {
                                      const std::string pipe = d.file("pipe.ini");
                                      // A FIFO with no writer would block an ordinary open for
                                      // reading, so this case also checks that the open fails at
                                      // once instead of waiting.
                                      EXPECT_EQ(mkfifo(pipe.c_str(), 0600), 0);
                                      return pipe;
                                  },
                                  false},
                    NamedFileCase{"device", [](const TempDir&) { return std::string("/dev/null"); }, false}),
    [](const testing::TestParamInfo<NamedFileCase>& info) { return info.param.name; });

}  // namespace
