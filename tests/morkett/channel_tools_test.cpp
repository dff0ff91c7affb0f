// Which of a channel frame's tools CI_AddFrame's frames reach.
#include "ChannelTools.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using namespace morkett;

namespace {

// Opaque handles that serve only as keys into ChannelTools; the test makes no window for either of
// them.
void* const kFrameA = reinterpret_cast<void*>(0x10);
void* const kFrameB = reinterpret_cast<void*>(0x20);

class ChannelToolsTest : public testing::Test {
protected:
    std::shared_ptr<Recorder> StartRecorder(const char* name)
    {
        std::string error;
        std::shared_ptr<Recorder> recorder = Recorder::Start(dir_.file(name), error);
        EXPECT_NE(recorder, nullptr) << error;
        return recorder;
    }

    // Adds both directions of one snapshot. In the first test, A takes 3 frames with direction 0
    // and 2 with direction 1, so this gives 3 + 2 = 5.
    static uint64_t Seen(TrafficStats& traffic)
    {
        const TrafficSnapshot snapshot = traffic.Snapshot(Clock::now());
        return snapshot.received + snapshot.transmitted;
    }

    testsupport::TempDir dir_;
    ChannelTools tools_;
    CanFrame frames_[3]{};
};

TEST_F(ChannelToolsTest, FramesReachOnlyTheToolsOfTheirFrame)
{
    auto recorder = StartRecorder("a.can");
    auto traffic = std::make_shared<TrafficStats>(500000, Clock::now());
    // This call comes before any tool is attached, so these 3 frames are not counted later.
    EXPECT_FALSE(tools_.AddFrame(kFrameA, frames_, 3, 0));  // nothing open yet
    tools_.SetRecorder(kFrameA, recorder);
    tools_.SetTraffic(kFrameA, traffic);
    tools_.SetAnalyserOpen(kFrameB, true);

    // A's recorder and traffic take these frames, yet the call answers false. B's calls show that
    // true comes only from an open analyser.
    EXPECT_FALSE(tools_.AddFrame(kFrameA, frames_, 3, 0));
    EXPECT_FALSE(tools_.AddFrame(kFrameA, frames_, 2, 1));
    EXPECT_TRUE(tools_.AddFrame(kFrameB, frames_, 3, 0));
    // A null frame array or a zero count is refused, even though B's analyser is open.
    EXPECT_FALSE(tools_.AddFrame(kFrameB, nullptr, 3, 0));
    EXPECT_FALSE(tools_.AddFrame(kFrameB, frames_, 0, 0));
    recorder->Stop();
    // 3 + 2 = 5. The frames sent before SetRecorder and the frames sent to B are not written.
    EXPECT_EQ(recorder->GetProgress().written, 5u);
    EXPECT_EQ(Seen(*traffic), 5u);
}

TEST_F(ChannelToolsTest, ClosedToolsAreNoLongerFed)
{
    auto recorder = StartRecorder("a.can");
    auto traffic = std::make_shared<TrafficStats>(500000, Clock::now());
    tools_.SetRecorder(kFrameA, recorder);
    tools_.SetTraffic(kFrameA, traffic);
    tools_.SetAnalyserOpen(kFrameA, true);
    // Detaching hands back the tool that was attached, so the caller can still stop it.
    EXPECT_EQ(tools_.SetRecorder(kFrameA, nullptr), recorder);
    EXPECT_EQ(tools_.SetTraffic(kFrameA, nullptr), traffic);
    EXPECT_EQ(tools_.GetRecorder(kFrameA), nullptr);
    EXPECT_TRUE(tools_.AddFrame(kFrameA, frames_, 3, 0));
    tools_.SetAnalyserOpen(kFrameA, false);
    EXPECT_FALSE(tools_.AddFrame(kFrameA, frames_, 3, 0));
    recorder->Stop();
    // Zero, because both tools were detached before any frame was sent.
    EXPECT_EQ(recorder->GetProgress().written, 0u);
    EXPECT_EQ(Seen(*traffic), 0u);
}

TEST_F(ChannelToolsTest, KnowsWhichFilesAreBeingRecorded)
{
    tools_.SetRecorder(kFrameA, StartRecorder("a.can"));
    EXPECT_TRUE(tools_.IsRecordingTo(dir_.file("a.can")));
    EXPECT_FALSE(tools_.IsRecordingTo(dir_.file("b.can")));
    tools_.SetRecorder(kFrameA, nullptr);
    EXPECT_FALSE(tools_.IsRecordingTo(dir_.file("a.can")));
}

}  // namespace
