// The four exports the analysis host binds by name; nothing else of the library is visible.
#include "SandrelApp.h"
#include "ToolExports.h"

TOOL_EXPORT void DBC_OpenWnd(void* host)
{
    CallToolApp<CSandrelDLLApp>([host](CSandrelDLLApp& app) { app.OpenWindow(static_cast<HWND>(host)); });
}

// Only the low byte of direction is read.
TOOL_EXPORT void DBC_AddFrame(void* host, const CanFrame* frames, uint32_t count, int32_t direction)
{
    CallToolApp<CSandrelDLLApp>([&](CSandrelDLLApp& app) {
        app.PostFrames(static_cast<HWND>(host), frames, count, static_cast<uint8_t>(direction & 0xFF));
    });
}

static_assert(std::is_same_v<decltype(DBC_OpenWnd), DBC_OpenWndFn>);
static_assert(std::is_same_v<decltype(DBC_AddFrame), DBC_AddFrameFn>);

// DBC_CloseWnd and DBC_SetLanguage.
TOOL_CLOSE_AND_LANGUAGE_EXPORTS(DBC, CSandrelDLLApp);
