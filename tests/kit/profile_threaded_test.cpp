// The profile functions called from several threads at once on one file.
#include "kit/profile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::TempDir;

// As written, each writer read the file, set its key and wrote the file back, so that writers
// at the same moment dropped each other's keys.
TEST(ProfileThreads, WritersOfDifferentKeysKeepEachOthersChanges)
{
    TempDir dir;
    const std::string path = dir.file("a.ini");
    constexpr int kThreads = 4;
    constexpr int kKeys = 25;
    std::atomic<bool> go{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int k = 0; k < kKeys; ++k) {
                const std::string key = std::to_string(t) + "_" + std::to_string(k);
                EXPECT_TRUE(kit::WriteProfileString(path, "S", key, key));
            }
        });
    }
    go = true;
    for (auto& writer : writers) writer.join();
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeys; ++k) {
            const std::string key = std::to_string(t) + "_" + std::to_string(k);
            std::string value;
            EXPECT_TRUE(kit::ReadProfileString(path, "S", key, value)) << key;
            EXPECT_EQ(value, key);
        }
    }
}

// Readers of a file parsed once see it whole while a writer changes it: a value read is always
// one that was written, and the key that is never written is always there.
TEST(ProfileThreads, ReadersSeeTheFileWholeWhileItIsWritten)
{
    TempDir dir;
    const std::string path = dir.write("a.ini", "[S]\r\nfixed=f\r\ncount=0\r\n");
    const timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!done) {
                std::string fixed, count;
                EXPECT_TRUE(kit::ReadProfileString(path, "S", "fixed", fixed));
                EXPECT_EQ(fixed, "f");
                EXPECT_TRUE(kit::ReadProfileString(path, "S", "count", count));
                EXPECT_LE(std::stoi(count), 50);
            }
        });
    }
    for (int i = 1; i <= 50; ++i) ASSERT_TRUE(kit::WriteProfileString(path, "S", "count", std::to_string(i)));
    done = true;
    for (auto& reader : readers) reader.join();
    std::string count;
    EXPECT_TRUE(kit::ReadProfileString(path, "S", "count", count));
    EXPECT_EQ(count, "50");
}

}  // namespace
