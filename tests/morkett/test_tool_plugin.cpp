// A tool plug-in that logs every call it gets, one line each. The tests load it under the
// file names of the three tool plug-ins and read each copy's log through tool_log.
#include "morkett.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#define TOOL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex logLock;
std::string logText;
void (*callback)(const char* call, void* host) = nullptr;

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard guard(logLock);
    logText += line;
    logText += '\n';
}

void CallBack(const char* call, void* host)
{
    if (callback) callback(call, host);
}

}  // namespace

TOOL_EXPORT void tool_log(char* out, int size)
{
    std::lock_guard guard(logLock);
    std::snprintf(out, static_cast<std::size_t>(size), "%s", logText.c_str());
}

// fn is called from inside every OpenWnd, AddFrame and CloseWnd, as a plug-in calling back
// into its host would.
TOOL_EXPORT void tool_set_callback(void (*fn)(const char* call, void* host))
{
    callback = fn;
}

TOOL_EXPORT void DBC_OpenWnd(void* host)
{
    Log("DBC_OpenWnd %p", host);
    CallBack("DBC_OpenWnd", host);
}

TOOL_EXPORT void DBC_AddFrame(void* host, const CanFrame* frames, uint32_t count, int32_t direction)
{
    Log("DBC_AddFrame %p count=%u dir=%d id=%x", host, count, direction, count ? frames[0].id : 0u);
    CallBack("DBC_AddFrame", host);
}

TOOL_EXPORT void DBC_CloseWnd(void* host)
{
    Log("DBC_CloseWnd %p", host);
    CallBack("DBC_CloseWnd", host);
}

TOOL_EXPORT void DBC_SetLanguage(int32_t language)
{
    Log("DBC_SetLanguage %d", language);
}

// The error display's and the file sender's exports, which take the same arguments.
#define CHANNEL_TOOL_EXPORTS(prefix)                                                                   \
    TOOL_EXPORT void prefix##_OpenWnd(void* host, uint32_t devType, uint32_t devIndex, uint32_t canIndex) \
    {                                                                                                  \
        Log(#prefix "_OpenWnd %p %u %u %u", host, devType, devIndex, canIndex);                       \
    }                                                                                                  \
    TOOL_EXPORT void prefix##_CloseWnd(void* host) { Log(#prefix "_CloseWnd %p", host); }              \
    TOOL_EXPORT void prefix##_SetLanguage(int32_t language) { Log(#prefix "_SetLanguage %d", language); }

CHANNEL_TOOL_EXPORTS(ED)
CHANNEL_TOOL_EXPORTS(FSH)
