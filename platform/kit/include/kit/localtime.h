// The local-time record and a fast reading of the local clock.
#pragma once

#include <cstdint>
#include <ctime>

// Local time in eight 16-bit fields; wDayOfWeek counts from 0 for Sunday.
struct SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16);

namespace kit {
namespace detail {

// The calendar fields of one second, kept per thread so that readers never share it.
struct LocalSecond {
    time_t second = -1;
    SYSTEMTIME fields{};
};
inline thread_local LocalSecond cachedLocalSecond;

inline SYSTEMTIME CalendarFields(time_t second)
{
    tm parts{};
    localtime_r(&second, &parts);
    return SYSTEMTIME{static_cast<uint16_t>(parts.tm_year + 1900),
                      static_cast<uint16_t>(parts.tm_mon + 1),
                      static_cast<uint16_t>(parts.tm_wday),
                      static_cast<uint16_t>(parts.tm_mday),
                      static_cast<uint16_t>(parts.tm_hour),
                      static_cast<uint16_t>(parts.tm_min),
                      static_cast<uint16_t>(parts.tm_sec),
                      0};
}

}  // namespace detail

// The local time now, from one clock read. The time-zone conversion (daylight saving
// included) runs only when the second differs from the thread's previous reading.
inline SYSTEMTIME LocalTimeNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    detail::LocalSecond& cache = detail::cachedLocalSecond;
    if (now.tv_sec != cache.second) {
        cache.fields = detail::CalendarFields(now.tv_sec);
        cache.second = now.tv_sec;
    }
    SYSTEMTIME time = cache.fields;
    time.wMilliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
    return time;
}

}  // namespace kit
