#include "CANGlobal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

namespace {

// The calendar fields of second as the C library's local time gives them.
std::vector<int> Calendar(time_t second)
{
    tm parts{};
    localtime_r(&second, &parts);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_wday, parts.tm_mday, parts.tm_hour, parts.tm_min,
            parts.tm_sec};
}

std::vector<int> Calendar(const SYSTEMTIME& t)
{
    return {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

// The second of the clock the stamps are read from. time() reads a coarser clock, which can
// still show the second before while this one has gone on.
time_t ClockSecond()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

// A stored frame made within one second of the clock, with that second.
void MakeWithinOneSecond(const CanFrame& frame, _TM_OBJ& timed, time_t& second)
{
    for (;;) {
        second = ClockSecond();
        CCANGlobal::MakeTimedFrame(frame, timed);
        if (ClockSecond() == second) return;
    }
}

TEST(MakeTimedFrame, StampsTheLocalTimeAndCopiesTheFrame)
{
    CanFrame frame{};
    frame.id = 0x1ABCDEF;
    frame.sendType = 0xFF;
    frame.data[7] = 0x55;
    _TM_OBJ timed{};
    time_t second = 0;
    MakeWithinOneSecond(frame, timed, second);
    EXPECT_EQ(Calendar(timed.time), Calendar(second));
    EXPECT_LT(timed.time.wMilliseconds, 1000);
    EXPECT_EQ(std::memcmp(&timed.frame, &frame, sizeof frame), 0);
}

TEST(MakeTimedFrame, FollowsTheClockIntoTheNextSecond)
{
    _TM_OBJ timed{};
    time_t first = 0;
    MakeWithinOneSecond(CanFrame{}, timed, first);
    while (ClockSecond() == first) {
        timespec pause{0, 10'000'000};
        nanosleep(&pause, nullptr);
    }
    time_t second = 0;
    MakeWithinOneSecond(CanFrame{}, timed, second);
    EXPECT_EQ(Calendar(timed.time), Calendar(second));
}

}  // namespace
