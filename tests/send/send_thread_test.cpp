// The send worker against the calls it makes to the CAN-interface library.
#include "SendFixture.h"

#include <chrono>
#include <dlfcn.h>
#include <ostream>

namespace {

using namespace sendtest;
using Ids = std::vector<std::vector<uint32_t>>;  // the identifiers of each library call

struct WorkerCase {
    const char* name;
    SendRequest request;
    int showIdFmt;
    Ids calls;
};

void PrintTo(const WorkerCase& c, std::ostream* out) { *out << c.name; }

const CanFrame kA = Frame(0x100, false, 2);
const CanFrame kB = Frame(0x1ABCDEF, true, 2);
const CanFrame kC = Frame(0x7FF, false, 2);

const WorkerCase kWorkerCases[] = {
    {"OneFrameOnce", Request({Frame(0x123, false, 2)}, 1), 0, {{0x123}}},
    {"RisingWrapsAfterStandardLimit", Request({Frame(0x7FE, false, 2)}, 2, 3, 1), 0,
     {{0x7FE, 0x7FF, 0x000}, {0x001, 0x002, 0x003}}},
    {"CopiesWithoutIncrement", Request({Frame(0x7FE, false, 2)}, 2, 3, 0), 0, {{0x7FE, 0x7FE, 0x7FE}, {0x7FE, 0x7FE, 0x7FE}}},
    {"RisingWrapsAfterExtendedLimit", Request({Frame(0x1FFFFFFE, true, 2)}, 2, 2, 1), 0,
     {{0x1FFFFFFE, 0x1FFFFFFF}, {0x0, 0x1}}},
    {"RegisterLayoutStandard", Request({Frame(0xFFE0, false, 2)}, 1), 1, {{0x7FF}}},
    {"RegisterLayoutExtended", Request({Frame(0xFFFFFFF8, true, 2)}, 1), 1, {{0x1FFFFFFF}}},
    {"RegisterLayoutRising", Request({Frame(0x7FE0, false, 2)}, 2, 2, 1), 1, {{0x3FF, 0x400}, {0x401, 0x402}}},
    {"ListOneBatchPerCycle", Request({kA, kB, kC}, 2), 0, {{0x100, 0x1ABCDEF, 0x7FF}, {0x100, 0x1ABCDEF, 0x7FF}}},
    {"ListIgnoresIncrementAndCopies", Request({kA, kB, kC}, 2, 5, 1), 0,
     {{0x100, 0x1ABCDEF, 0x7FF}, {0x100, 0x1ABCDEF, 0x7FF}}},
    {"ListFrameByFrame", Request({kA, kB, kC}, 1, 1, 0, 0, 5), 0, {{0x100}, {0x1ABCDEF}, {0x7FF}}},
    {"ListRegisterLayout", Request({Frame(0x2000, false, 2), Frame(0x800, true, 2)}, 1), 1, {{0x100, 0x100}}},
    {"CountZeroSendsNothing", Request({kA}, 0), 0, {}},
    {"NegativeCountSendsNothing", Request({kA}, -2), 0, {}},
    {"CyclesWithPauses", Request({kA}, 3, 1, 0, 20), 0, {{0x100}, {0x100}, {0x100}}},
};

class SendWorkerTest : public SendFixture, public testing::WithParamInterface<WorkerCase> {};

TEST_P(SendWorkerTest, CallsRecordsAndCounts)
{
    const WorkerCase& c = GetParam();
    global.ShowIDFmt = c.showIdFmt;
    ASSERT_TRUE(SendToEnd(Job(c.request)));

    const std::vector<transmit_seam::Call> calls = transmit_seam::Calls();
    ASSERT_EQ(calls.size(), c.calls.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].devType, 4u);
        EXPECT_EQ(calls[i].devIndex, 2u);
        EXPECT_EQ(calls[i].canIndex, 1u);
        std::vector<uint32_t> ids;
        for (const CanFrame& frame : calls[i].frames) {
            ids.push_back(frame.id);
            EXPECT_EQ(frame.sendType, 2);
            EXPECT_EQ(frame.data[1], 0x22);
        }
        EXPECT_EQ(ids, c.calls[i]);
        total += ids.size();
    }
    // Every frame handed over is recorded as sent, in order, and counted.
    EXPECT_EQ(channel.txCount, total);
    ASSERT_EQ(ring.GetCount(), static_cast<int>(total));
    int stored = 0;
    for (const auto& call : calls) {
        for (const CanFrame& frame : call.frames) {
            _TM_OBJ item{};
            ASSERT_TRUE(ring.Get(item, stored++));
            EXPECT_EQ(item.frame.id, frame.id);
            EXPECT_EQ(item.frame.sendType, 2);
            EXPECT_NE(item.time.wYear, 0);
        }
    }
    testsupport::Pump();
    EXPECT_EQ(view.Count(WM_SEND_FINISHED), 1);
    EXPECT_EQ(view.Count(WM_SEND_FAILED), 0);
}

INSTANTIATE_TEST_SUITE_P(Requests, SendWorkerTest, testing::ValuesIn(kWorkerCases),
                         [](const testing::TestParamInfo<WorkerCase>& info) { return info.param.name; });

// The pauses separate the calls (lower bounds only: a pause may last longer).
TEST_F(SendFixture, PausesSeparateCyclesAndFramesButNotTheLastCycle)
{
    ASSERT_TRUE(SendToEnd(Job(Request({kA, kB}, 2, 1, 0, 40, 25))));
    const auto calls = transmit_seam::Calls();
    ASSERT_EQ(calls.size(), 4u);
    const auto gap = [&](int i) { return calls[static_cast<std::size_t>(i)].at - calls[static_cast<std::size_t>(i - 1)].at; };
    EXPECT_GE(gap(1), std::chrono::milliseconds(25));
    EXPECT_GE(gap(2), std::chrono::milliseconds(40));
    EXPECT_GE(gap(3), std::chrono::milliseconds(25));
    EXPECT_GE(channel.sendDurationMs, 90u);
}

TEST_F(SendFixture, ShortTransmitFailsOnceThenFinishes)
{
    transmit_seam::ScriptCall(1, 2);
    ASSERT_TRUE(SendToEnd(Job(Request({kA, kB, kC}, 5))));
    EXPECT_EQ(transmit_seam::CallCount(), 2);
    EXPECT_EQ(channel.txCount, 6u);  // the frames of the failed call are counted
    EXPECT_EQ(ring.GetCount(), 6);
    testsupport::Pump();
    ASSERT_EQ(view.messages.size(), 2u);
    EXPECT_EQ(view.messages[0].message, WM_SEND_FAILED);
    EXPECT_EQ(view.messages[0].wParam, reinterpret_cast<WPARAM>(&channel));
    EXPECT_EQ(view.messages[1].message, WM_SEND_FINISHED);
}

TEST_F(SendFixture, RefusedFrameEndsTheCycleFrameByFrame)
{
    transmit_seam::ScriptCall(1, 0);
    ASSERT_TRUE(SendToEnd(Job(Request({kA, kB, kC}, -1, 1, 0, 0, 1))));
    EXPECT_EQ(transmit_seam::CallCount(), 2);  // the third frame is not sent
    EXPECT_EQ(channel.txCount, 2u);
    testsupport::Pump();
    EXPECT_EQ(view.Count(WM_SEND_FAILED), 1);
    EXPECT_EQ(view.Count(WM_SEND_FINISHED), 1);
}

TEST_F(SendFixture, NegativeResultIsAFailure)
{
    transmit_seam::ScriptCall(0, -1);
    ASSERT_TRUE(SendToEnd(Job(Request({kA}, 3))));
    EXPECT_EQ(transmit_seam::CallCount(), 1);
    testsupport::Pump();
    EXPECT_EQ(view.Count(WM_SEND_FAILED), 1);
}

TEST_F(SendFixture, AChannelWithANegativeNumberSendsNothingAndFails)
{
    for (int32_t PluginChannel::*field :
         {&PluginChannel::devType, &PluginChannel::devIndex, &PluginChannel::canIndex}) {
        transmit_seam::Reset();
        view.messages.clear();
        channel.channel = {kDevType, 2, 1};
        channel.channel.*field = -1;
        ASSERT_TRUE(SendToEnd(Job(Request({kA}, 3))));
        EXPECT_EQ(transmit_seam::CallCount(), 0);
        EXPECT_EQ(ring.GetCount(), 0);
        testsupport::Pump();
        EXPECT_EQ(view.Count(WM_SEND_FAILED), 1);
    }
}

TEST_F(SendFixture, PausedDisplayCountsAndTransmitsButRecordsNothing)
{
    global.m_bPause = 1;
    ASSERT_TRUE(SendToEnd(Job(Request({kA}, 4, 3))));
    EXPECT_EQ(transmit_seam::CallCount(), 4);
    EXPECT_EQ(channel.txCount, 12u);
    EXPECT_EQ(ring.GetCount(), 0);
}

using TimePoint = std::chrono::steady_clock::time_point;

// Stops once the first call was made; returns how long Stop took.
std::chrono::steady_clock::duration StopAfterFirstCall(CSendThread& sender)
{
    EXPECT_TRUE(testsupport::PumpUntil([] { return transmit_seam::CallCount() > 0; }));
    const TimePoint begin = std::chrono::steady_clock::now();
    sender.Stop();
    return std::chrono::steady_clock::now() - begin;
}

// A stop ends a long pause at once instead of after it: Stop returns well before the pause
// could have run out.
TEST_F(SendFixture, StopEndsACyclePauseAtOnce)
{
    sender.Start(Job(Request({kA}, -1, 1, 0, 5000)));
    EXPECT_LT(StopAfterFirstCall(sender), std::chrono::milliseconds(2500));
    EXPECT_EQ(transmit_seam::CallCount(), 1);
    ASSERT_TRUE(testsupport::PumpUntil([this] { return view.Count(WM_SEND_FINISHED) > 0; }));
    EXPECT_EQ(view.Count(WM_SEND_FAILED), 0);
}

TEST_F(SendFixture, StopEndsAFramePauseAtOnceWithoutTheRestOfTheCycle)
{
    sender.Start(Job(Request({kA, kB, kC}, 1, 1, 0, 0, 5000)));
    EXPECT_LT(StopAfterFirstCall(sender), std::chrono::milliseconds(2500));
    EXPECT_EQ(transmit_seam::CallCount(), 1);
}

TEST_F(SendFixture, EndlessSendRunsUntilStopped)
{
    sender.Start(Job(Request({kA}, -1, 10)));
    ASSERT_TRUE(testsupport::PumpUntil([] { return transmit_seam::CallCount() > 50; }));
    sender.Stop();
    const int calls = transmit_seam::CallCount();
    EXPECT_EQ(channel.txCount, static_cast<uint64_t>(calls) * 10);
    ASSERT_TRUE(testsupport::PumpUntil([this] { return view.Count(WM_SEND_FINISHED) == 1; }));
    EXPECT_EQ(transmit_seam::CallCount(), calls);  // nothing is sent after Stop returned
}

TEST_F(SendFixture, StartStopsTheRunningSendFirst)
{
    sender.Start(Job(Request({kA}, -1, 1, 0, 5000)));
    ASSERT_TRUE(testsupport::PumpUntil([] { return transmit_seam::CallCount() > 0; }));
    sender.Start(Job(Request({kB}, 1)));
    ASSERT_TRUE(testsupport::PumpUntil([this] { return view.Count(WM_SEND_FINISHED) == 2; }));
    const auto calls = transmit_seam::Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].frames[0].id, kB.id);
}

TEST_F(SendFixture, StopWithoutJobAndAfterTheEndDoesNothing)
{
    sender.Stop();
    ASSERT_TRUE(SendToEnd(Job(Request({kA}, 1))));
    sender.Stop();
    sender.Stop();
    EXPECT_EQ(transmit_seam::CallCount(), 1);
}

TEST_F(SendFixture, OpenToolsGetTheTransmittedFrames)
{
    global.m_host.Bind(TEST_HOST_FILE);
    ASSERT_TRUE(global.m_host.IsLoaded());
    void* module = dlopen(TEST_HOST_FILE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    using CountsFn = void(int*, int*, void**);
    auto* counts = reinterpret_cast<CountsFn*>(dlsym(module, "TestHost_Counts"));
    ASSERT_NE(counts, nullptr);
    int before = 0, received = 0;
    void* window = nullptr;
    counts(&before, &received, &window);

    ASSERT_TRUE(SendToEnd(Job(Request({kA}, 2, 3))));  // no tool open
    int after = 0;
    counts(&after, &received, &window);
    EXPECT_EQ(after, before);

    SendJob* job = Job(Request({kA, kB}, 2, 1, 0, 0, 1));
    job->recorderOpen = 1;
    view.messages.clear();
    ASSERT_TRUE(SendToEnd(job));
    counts(&after, &received, &window);
    EXPECT_EQ(after, before + 4);
    EXPECT_EQ(window, static_cast<void*>(frameWindow));
    dlclose(module);
}

}  // namespace
