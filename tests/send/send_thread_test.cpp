// The send worker against the calls it makes to the CAN-interface library.
#include "SendFixture.h"
#include "TestHost.h"

#include <chrono>
#include <ostream>
#include <thread>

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

struct RefusalCase {
    const char* name;
    SendRequest request;
    int call;                      // the call that takes fewer frames
    int32_t taken;                 // what it returns
    int calls;                     // calls made in all
    std::vector<uint32_t> listed;  // identifiers listed, counted and given to the tools
    int failures;
};

void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.name;
}

const RefusalCase kRefusalCases[] = {
    {"BatchPartlyTaken", Request({kA, kB, kC}, 5), 1, 2, 2, {kA.id, kB.id, kC.id, kA.id, kB.id}, 1},
    {"BatchRefused", Request({kA, kB, kC}, 5), 0, 0, 1, {}, 1},
    {"NegativeResult", Request({kA}, 3), 0, -1, 1, {}, 1},
    {"CopiesPartlyTaken", Request({kA}, 2, 4), 0, 3, 1, {kA.id, kA.id, kA.id}, 1},
    {"FrameByFrameRefused", Request({kA, kB, kC}, -1, 1, 0, 0, 1), 1, 0, 2, {kA.id}, 1},
    {"MoreThanGivenIsAll", Request({kA, kB}, 1), 0, 7, 1, {kA.id, kB.id}, 0},
};

class SendRefusalTest : public SendFixture, public testing::WithParamInterface<RefusalCase> {};

// Only what the library took is listed, counted and given to the open tools; a call that took
// fewer frames than it was given ends the send with one failure.
TEST_P(SendRefusalTest, OnlyTheFramesTheLibraryTookAreListedCountedAndPassedOn)
{
    const RefusalCase& c = GetParam();
    global.m_host.Bind(TEST_HOST_FILE);
    const int toolFramesBefore = testhost::Counts().frames;
    transmit_seam::ScriptCall(c.call, c.taken);
    toolOpen[TOOL_ANALYSER] = 1;
    ASSERT_TRUE(SendToEnd(Job(c.request)));

    EXPECT_EQ(transmit_seam::CallCount(), c.calls);
    EXPECT_EQ(channel.txCount, c.listed.size());
    std::vector<uint32_t> listed;
    _TM_OBJ item{};
    for (int i = 0; ring.Get(item, i); ++i) listed.push_back(item.frame.id);
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(testhost::Counts().frames - toolFramesBefore, static_cast<int>(c.listed.size()));
    testsupport::Pump();
    EXPECT_EQ(view.Count(WM_SEND_FAILED), c.failures);
    EXPECT_EQ(view.Count(WM_SEND_FINISHED), 1);
    if (c.failures > 0) {
        ASSERT_EQ(view.messages.size(), 2u);
        EXPECT_EQ(view.messages[0].message, WM_SEND_FAILED);
        EXPECT_EQ(view.messages[0].wParam, reinterpret_cast<WPARAM>(&channel));
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, SendRefusalTest, testing::ValuesIn(kRefusalCases),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// A local time as milliseconds, for ordering two readings.
int64_t Milliseconds(const SYSTEMTIME& t)
{
    const int64_t day = (int64_t{t.wYear} * 13 + t.wMonth) * 32 + t.wDay;
    return (((day * 24 + t.wHour) * 60 + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds;
}

// Frames are listed after the library took them, with the time at which they were made, before
// the call: a slow call does not make them later.
TEST_F(SendFixture, ListedFramesKeepTheTimeTheyWereMadeBeforeTheCall)
{
    std::vector<SYSTEMTIME> called;  // worker only until the send has ended
    transmit_seam::DuringCalls([&called] {
        called.push_back(kit::LocalTimeNow());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    ASSERT_TRUE(SendToEnd(Job(Request({kA, kB}, 2))));
    sender.Stop();
    ASSERT_EQ(called.size(), 2u);
    ASSERT_EQ(ring.GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        _TM_OBJ item{};
        ASSERT_TRUE(ring.Get(item, i));
        EXPECT_LE(Milliseconds(item.time), Milliseconds(called[static_cast<std::size_t>(i / 2)]));
    }
}

TEST_F(SendFixture, AChannelWithANegativeNumberSendsNothingAndFails)
{
    for (int32_t PluginChannel::*field :
         {&PluginChannel::devType, &PluginChannel::devIndex, &PluginChannel::canIndex}) {
        transmit_seam::Reset();
        view.messages.clear();
        channel.channel = {kDevType, 2, 1, nullptr};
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

// A pause far longer than a loaded machine makes a stop take: a stop that waited it out would
// take twice the bound it is held to.
constexpr int kLongPauseMs = 60000;
constexpr auto kStopBound = std::chrono::milliseconds(kLongPauseMs / 2);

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
    sender.Start(Job(Request({kA}, -1, 1, 0, kLongPauseMs)));
    EXPECT_LT(StopAfterFirstCall(sender), kStopBound);
    EXPECT_EQ(transmit_seam::CallCount(), 1);
    ASSERT_TRUE(testsupport::PumpUntil([this] { return view.Count(WM_SEND_FINISHED) > 0; }));
    EXPECT_EQ(view.Count(WM_SEND_FAILED), 0);
}

TEST_F(SendFixture, StopEndsAFramePauseAtOnceWithoutTheRestOfTheCycle)
{
    sender.Start(Job(Request({kA, kB, kC}, 1, 1, 0, 0, kLongPauseMs)));
    EXPECT_LT(StopAfterFirstCall(sender), kStopBound);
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
    const int before = testhost::Counts().frames;
    ASSERT_GE(before, 0);

    ASSERT_TRUE(SendToEnd(Job(Request({kA}, 2, 3))));  // no tool open
    EXPECT_EQ(testhost::Counts().frames, before);

    toolOpen[TOOL_RECORDER] = 1;
    view.messages.clear();
    ASSERT_TRUE(SendToEnd(Job(Request({kA, kB}, 2, 1, 0, 0, 1))));
    const testhost::Seen after = testhost::Counts();
    EXPECT_EQ(after.frames, before + 4);
    EXPECT_EQ(after.window, static_cast<void*>(frameWindow));
}

struct ToolDuringASendCase {
    const char* name;
    int kind;
    SendRequest request;
};

void PrintTo(const ToolDuringASendCase& c, std::ostream* out)
{
    *out << c.name;
}

const ToolDuringASendCase kToolDuringASendCases[] = {
    {"AnalyserOpenedDuringASendOfCopies", TOOL_ANALYSER, Request({kA}, -1, 10)},
    {"RecorderOpenedDuringAFrameByFrameSend", TOOL_RECORDER, Request({kA, kB}, -1, 1, 0, 0, 1)},
    {"OstrelOpenedDuringASendOfAList", TOOL_OSTREL, Request({kA, kB, kC}, -1)},
};

class SendToolFlagsTest : public SendFixture, public testing::WithParamInterface<ToolDuringASendCase> {};

// The worker reads the frame's tool flags for every batch (every frame, frame by frame) it
// records: a tool opened during an endless send gets its frames from then on, and one closed
// during it gets none after.
TEST_P(SendToolFlagsTest, ToolGetsTheTransmittedFramesUntilItCloses)
{
    const ToolDuringASendCase& c = GetParam();
    global.m_host.Bind(TEST_HOST_FILE);
    const int before = testhost::Counts().frames;
    ASSERT_GE(before, 0);
    sender.Start(Job(c.request));
    ASSERT_TRUE(testsupport::PumpUntil([] { return transmit_seam::CallCount() > 10; }));
    EXPECT_EQ(testhost::Counts().frames, before);

    toolOpen[c.kind] = 1;
    ASSERT_TRUE(testsupport::PumpUntil([&] { return testhost::Counts().frames > before; }));
    EXPECT_EQ(testhost::Counts().window, static_cast<void*>(frameWindow));

    toolOpen[c.kind] = 0;
    // A call made after the flag was cleared starts once the call before it, which may have
    // read the flag still set, has passed its frames on.
    const int cleared = transmit_seam::CallCount();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return transmit_seam::CallCount() > cleared; }));
    const int closed = testhost::Counts().frames;
    // The further calls count from the reading of closed: on one core the worker may have made
    // many calls between the clearing and that reading, and a call counted before it may already
    // have passed its frames on.
    const int closedAt = transmit_seam::CallCount();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return transmit_seam::CallCount() > closedAt + 50; }));
    EXPECT_EQ(testhost::Counts().frames, closed);
    sender.Stop();
}

INSTANTIATE_TEST_SUITE_P(Tools, SendToolFlagsTest, testing::ValuesIn(kToolDuringASendCases),
                         [](const testing::TestParamInfo<ToolDuringASendCase>& info) { return info.param.name; });

}  // namespace
