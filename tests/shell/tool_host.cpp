// A stand-in analysis host for the shell tests: it records every CI_Open, CI_Close and
// CI_SetLanguage as "O<kind>", "C<kind>" and "L<language>" and answers CI_Open with a result the test chooses. Built with
// NO_CI_OPEN it lacks CI_Open.
#include "ferrolink.h"

#include <string>

#define HOST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::string calls;
void* lastFrame = nullptr;
void* lastParameter = nullptr;
char openResult = 0;
}  // namespace

#ifndef NO_CI_OPEN
HOST_EXPORT char CI_Open(void* frame, int kind, void* parameter)
{
    calls += (calls.empty() ? "O" : " O") + std::to_string(kind);
    lastFrame = frame;
    lastParameter = parameter;
    return openResult;
}
#endif

HOST_EXPORT void CI_Close(int kind, void* frame)
{
    calls += (calls.empty() ? "C" : " C") + std::to_string(kind);
    lastFrame = frame;
}

HOST_EXPORT void CI_AddFrame(void*, const CanFrame*, int, int) {}
HOST_EXPORT void CI_SetLanguage(int language)
{
    calls += (calls.empty() ? "L" : " L") + std::to_string(language);
}

// For the tests: the calls so far (then forgotten), the frame and parameter of the last one.
HOST_EXPORT const char* ToolHost_TakeCalls(void** frame, void** parameter)
{
    static std::string taken;
    taken = calls;
    calls.clear();
    *frame = lastFrame;
    *parameter = lastParameter;
    return taken.c_str();
}

HOST_EXPORT void ToolHost_SetOpenResult(char result)
{
    openResult = result;
}
