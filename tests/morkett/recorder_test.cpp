// The recorder's engine: what it writes is a .can file the file sender reads back frame for
// frame; a full queue drops and counts; a file that fails is reported, never silent.
#include "Recorder.h"

#include "FileSizeLimit.h"
#include "NestedXml.h"
#include "PellixFiles.h"
#include "ReaderReplay.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

using morkett::Recorder;
using namespace pellixtest;

namespace {

class RecorderTest : public testing::Test {
protected:
    std::unique_ptr<Recorder> Start(const std::string& path)
    {
        std::string error;
        auto recorder = Recorder::Start(path, error);
        EXPECT_NE(recorder, nullptr) << error;
        return recorder;
    }

    // The records as the file sender's reader takes them, with the send type it was given.
    static std::vector<CanFrame> ReadBack(const std::string& path, uint8_t sendType)
    {
        ReaderReplay replay;
        CanFrame frameTemplate{};
        frameTemplate.sendType = sendType;
        const std::string bytes = testsupport::TempDir::read(path);
        EXPECT_TRUE(replay.Open(OrbicaCanFile, bytes, 100, frameTemplate, "recording.can").has_value());
        std::vector<CanFrame> frames;
        for (const Batch& batch : replay.ReadAll()) frames.insert(frames.end(), batch.frames.begin(), batch.frames.end());
        return frames;
    }

    testsupport::TempDir dir_;
};

TEST_F(RecorderTest, FileSenderReadsBackEveryFrameInArrivalOrder)
{
    const std::string path = dir_.file("recording.can");
    auto recorder = Start(path);
    std::vector<CanFrame> sent;
    for (uint32_t i = 0; i < 100000; ++i) sent.push_back(OrbicaRecord(i));
    for (std::size_t at = 0; at < sent.size(); at += 100) recorder->Add(&sent[at], 100);
    recorder->Stop();

    const Recorder::Progress progress = recorder->GetProgress();
    EXPECT_EQ(progress.written, sent.size());
    EXPECT_EQ(progress.dropped, 0u);
    EXPECT_EQ(progress.failure, "");
    EXPECT_EQ(std::filesystem::file_size(path), kOrbicaHeaderSize + sent.size() * kOrbicaRecordSize);
    EXPECT_EQ(testsupport::TempDir::read(path).substr(0, 17), std::string("Quintra CAN Data\0", 17));

    const std::vector<CanFrame> read = ReadBack(path, 0xFF);
    ASSERT_EQ(read.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) ASSERT_EQ(read[i], sent[i]) << "record " << i;
}

TEST_F(RecorderTest, NothingRecordedLeavesTheHeaderAlone)
{
    const std::string path = dir_.file("empty.can");
    auto recorder = Start(path);
    const CanFrame frame = OrbicaRecord(1);
    recorder->Add(nullptr, 3);
    recorder->Add(&frame, 0);
    recorder->Add(&frame, -5);
    recorder->Stop();
    EXPECT_EQ(recorder->GetProgress().written, 0u);
    EXPECT_EQ(std::filesystem::file_size(path), kOrbicaHeaderSize);
    EXPECT_TRUE(ReadBack(path, 0).empty());
}

TEST_F(RecorderTest, StopWritesTheQueueAndLaterFramesAreIgnored)
{
    const std::string path = dir_.file("stopped.can");
    auto recorder = Start(path);
    const CanFrame frames[2] = {OrbicaRecord(1), OrbicaRecord(2)};
    recorder->Add(frames, 2);
    recorder->Stop();
    recorder->Add(frames, 2);
    recorder->Stop();
    EXPECT_EQ(recorder->GetProgress().written, 2u);
    EXPECT_EQ(ReadBack(path, 0xFF), std::vector<CanFrame>(frames, frames + 2));
}

TEST_F(RecorderTest, FullQueueDropsAndCountsTheRest)
{
    auto recorder = Start(dir_.file("burst.can"));
    // One call larger than the queue: the queue starts empty, so exactly the surplus drops.
    const std::vector<CanFrame> burst(Recorder::kQueueCapacity + 1000, OrbicaRecord(3));
    recorder->Add(burst.data(), static_cast<int>(burst.size()));
    recorder->Stop();
    EXPECT_EQ(recorder->GetProgress().dropped, 1000u);
    EXPECT_EQ(recorder->GetProgress().written, Recorder::kQueueCapacity);
}

// As written, a name over the system's limit started a recording that was lost whole when it
// stopped.
TEST_F(RecorderTest, FileThatCannotBeCreatedStartsNothing)
{
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {{dir_.file("no such folder/x.can"), "No such file or directory"},
                 {dir_.path().string(), "Is a directory"},
                 {dir_.file(std::string(252, 'r') + ".can"), "File name too long"},
                 {dir_.file(testsupport::Repeat("错", 99) + ".can"), "File name too long"}};
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(Recorder::Start(c.path, error), nullptr) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST_F(RecorderTest, WriteFailureEndsTheRecordingAndSaysWhy)
{
    // Every write to this device fails as on a full disk.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    auto recorder = Start("/dev/full");
    const CanFrame frame = OrbicaRecord(1);
    for (int i = 0; i < 100; ++i) recorder->Add(&frame, 1);
    recorder->Stop();
    EXPECT_EQ(recorder->GetProgress().failure, "cannot write to the file: No space left on device");
    EXPECT_EQ(recorder->GetProgress().written, 0u);
}

struct FullDiskCase {
    const char* name;
    std::size_t room;  // bytes the disk takes
    uint64_t records;  // whole records that fit
    bool earlier;      // whether a file had the name before, which the progress says
    bool saved;        // whether the file of the name then holds the records
};

void PrintTo(const FullDiskCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecorderOnAFullDisk : public RecorderTest, public testing::WithParamInterface<FullDiskCase> {};

// As written, the count left out the frames of the write that failed part way, and the file
// ended in a piece of a record. The file of the name was emptied when the recording began, so
// that a full disk lost it, and a recording that wrote no frame left an empty file.
TEST_P(RecorderOnAFullDisk, KeepsTheWholeRecordsOnlyWhereNoFileIsLost)
{
    const FullDiskCase& c = GetParam();
    const std::string path = dir_.file("full.can");
    const std::string earlier = "an earlier recording";
    if (c.earlier) dir_.write("full.can", earlier);
    std::vector<CanFrame> sent;
    for (uint32_t i = 0; i < 5000; ++i) sent.push_back(OrbicaRecord(i));
    Recorder::Progress progress;
    {
        testsupport::FileSizeLimit fullDisk(c.room);
        auto recorder = Start(path);
        for (std::size_t at = 0; at < sent.size(); at += 100) recorder->Add(&sent[at], 100);
        recorder->Stop();
        progress = recorder->GetProgress();
    }
    EXPECT_EQ(progress.written, c.records);
    EXPECT_EQ(progress.failure, "cannot write to the file: File too large");
    EXPECT_EQ(progress.saved, c.saved);
    EXPECT_EQ(progress.fileExisted, c.earlier);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), c.earlier || c.saved ? 1 : 0);
    if (!c.saved) {
        if (c.earlier) EXPECT_EQ(testsupport::TempDir::read(path), earlier);
        return;
    }
    EXPECT_EQ(std::filesystem::file_size(path), kOrbicaHeaderSize + c.records * kOrbicaRecordSize);
    const std::vector<CanFrame> back = ReadBack(path, 0xFF);
    ASSERT_EQ(back.size(), c.records);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), sent.begin()));
}

constexpr std::size_t kRoomFor1234 = kOrbicaHeaderSize + 1234 * kOrbicaRecordSize;

INSTANTIATE_TEST_SUITE_P(
    Room, RecorderOnAFullDisk,
    testing::Values(FullDiskCase{"inside_a_record", kRoomFor1234 + 7, 1234, false, true},
                    FullDiskCase{"at_a_record_end", kRoomFor1234, 1234, false, true},
                    FullDiskCase{"inside_the_header", kOrbicaHeaderSize - 3, 0, false, false},
                    FullDiskCase{"over_a_file_inside_a_record", kRoomFor1234 + 7, 1234, true, false},
                    FullDiskCase{"over_a_file_inside_the_header", kOrbicaHeaderSize - 3, 0, true, false}),
    [](const auto& info) { return info.param.name; });

// The file of the name stays whole while the recording runs and is replaced when it stops.
TEST_F(RecorderTest, ReplacesAnEarlierFileOnlyWhenItStops)
{
    const std::string path = dir_.write("again.can", "an earlier recording");
    auto recorder = Start(path);
    const CanFrame frames[2] = {OrbicaRecord(1), OrbicaRecord(2)};
    recorder->Add(frames, 2);
    EXPECT_EQ(testsupport::TempDir::read(path), "an earlier recording");
    recorder->Stop();
    EXPECT_TRUE(recorder->GetProgress().saved);
    EXPECT_EQ(ReadBack(path, 0xFF), std::vector<CanFrame>(frames, frames + 2));
}

TEST_F(RecorderTest, KnowsItsFileUnderAnotherName)
{
    std::filesystem::create_directory(dir_.path() / "sub");
    const std::string path = dir_.file("sub/frames.can");
    auto recorder = Start(path);
    std::filesystem::create_symlink(path, dir_.path() / "link.can");
    EXPECT_TRUE(recorder->WritesTo(path));
    EXPECT_TRUE(recorder->WritesTo(dir_.file("sub/../sub/frames.can")));
    EXPECT_TRUE(recorder->WritesTo(dir_.file("link.can")));
    EXPECT_FALSE(recorder->WritesTo(dir_.file("other.can")));
    EXPECT_FALSE(recorder->WritesTo(dir_.file("sub")));
}

// The receive thread and send threads add at once: nothing is lost and each thread's frames
// keep their order.
TEST_F(RecorderTest, FramesFromSeveralThreadsKeepEachThreadsOrder)
{
    const std::string path = dir_.file("threads.can");
    auto recorder = Start(path);
    constexpr uint32_t kThreads = 4;
    constexpr uint32_t kBatches = 2000;
    std::atomic<bool> go{false};
    std::vector<std::thread> senders;
    for (uint32_t t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            CanFrame batch[10];
            for (uint32_t b = 0; b < kBatches; ++b) {
                for (uint32_t i = 0; i < 10; ++i) {
                    batch[i] = DataFrame(t, false, {});
                    batch[i].timestamp = b * 10 + i;
                }
                recorder->Add(batch, 10);
            }
        });
    }
    go = true;
    for (auto& sender : senders) sender.join();
    recorder->Stop();
    EXPECT_EQ(recorder->GetProgress().written, kThreads * kBatches * 10);

    std::vector<uint32_t> next(kThreads, 0);
    for (const CanFrame& frame : ReadBack(path, 0)) {
        ASSERT_LT(frame.id, kThreads);
        ASSERT_EQ(frame.timestamp, next[frame.id]++) << "thread " << frame.id;
    }
    EXPECT_EQ(next, std::vector<uint32_t>(kThreads, kBatches * 10));
}

}  // namespace
