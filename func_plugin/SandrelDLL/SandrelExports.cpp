// The four exports the analysis host binds by name; nothing else of the library is visible.
// No exception leaves them: a call that cannot be carried out is dropped.
#include "SandrelApp.h"
#include "morkett.h"

#include <type_traits>

#define SANDREL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Made at the first call, after the kit's part of this library, so that it goes first when
// the library unloads and closes its windows while the kit can still reach them.
CSandrelDLLApp& TheApp()
{
    static CSandrelDLLApp app;
    return app;
}

template <typename Call>
void Guarded(Call call) noexcept
{
    try {
        call(TheApp());
    } catch (...) {
    }
}

}  // namespace

SANDREL_EXPORT void DBC_OpenWnd(void* host)
{
    Guarded([host](CSandrelDLLApp& app) { app.OpenWindow(static_cast<HWND>(host)); });
}

// Only the low byte of direction is read.
SANDREL_EXPORT void DBC_AddFrame(void* host, const CanFrame* frames, uint32_t count, int32_t direction)
{
    Guarded([&](CSandrelDLLApp& app) {
        app.PostFrames(static_cast<HWND>(host), frames, count, static_cast<uint8_t>(direction & 0xFF));
    });
}

SANDREL_EXPORT void DBC_CloseWnd(void* host)
{
    Guarded([host](CSandrelDLLApp& app) { app.CloseWindow(static_cast<HWND>(host)); });
}

SANDREL_EXPORT void DBC_SetLanguage(int32_t language)
{
    Guarded([language](CSandrelDLLApp& app) { app.SetLanguage(language); });
}

static_assert(std::is_same_v<decltype(DBC_OpenWnd), DBC_OpenWndFn>);
static_assert(std::is_same_v<decltype(DBC_AddFrame), DBC_AddFrameFn>);
static_assert(std::is_same_v<decltype(DBC_CloseWnd), Tool_CloseWndFn>);
static_assert(std::is_same_v<decltype(DBC_SetLanguage), Tool_SetLanguageFn>);
