// The C exports through which the analysis host drives a tool plug-in. Only they are visible of
// the library; each reaches the plug-in's one application, and no exception leaves them: a call
// that cannot be carried out is dropped.
#pragma once

#include "ChannelToolWindow.h"
#include "morkett.h"

#include <type_traits>

#define TOOL_EXPORT extern "C" __attribute__((visibility("default")))

// The plug-in's application, made at the first call: after the kit's part of the library, so
// that it goes first when the library unloads and closes its windows while the kit can still
// reach them.
template <class App>
App& TheToolApp()
{
    static App app;
    return app;
}

// Runs call with the plug-in's application; an exception drops the call.
template <class App, class Call>
void CallToolApp(Call call) noexcept
{
    try {
        call(TheToolApp<App>());
    } catch (...) {
    }
}

// prefix_CloseWnd (host) and prefix_SetLanguage (language), which every tool has, on App's
// CloseWindow and SetLanguage.
#define TOOL_CLOSE_AND_LANGUAGE_EXPORTS(prefix, App)                                                                   \
    TOOL_EXPORT void prefix##_CloseWnd(void* host)                                                                     \
    {                                                                                                                  \
        CallToolApp<App>([host](App& app) { app.CloseWindow(static_cast<HWND>(host)); });                              \
    }                                                                                                                  \
    TOOL_EXPORT void prefix##_SetLanguage(int32_t language)                                                            \
    {                                                                                                                  \
        CallToolApp<App>([language](App& app) { app.SetLanguage(language); });                                         \
    }                                                                                                                  \
    static_assert(std::is_same_v<decltype(prefix##_CloseWnd), Tool_CloseWndFn>);                                       \
    static_assert(std::is_same_v<decltype(prefix##_SetLanguage), Tool_SetLanguageFn>)

// The exports of a tool on one channel: prefix_OpenWnd (host, device type, device index, CAN
// index) on App's OpenWindow, and the close and language exports.
#define CHANNEL_TOOL_EXPORTS(prefix, App)                                                                              \
    TOOL_EXPORT void prefix##_OpenWnd(void* host, uint32_t deviceType, uint32_t deviceIndex, uint32_t canIndex)        \
    {                                                                                                                  \
        CallToolApp<App>([&](App& app) {                                                                               \
            app.OpenWindow(static_cast<HWND>(host), ToolChannel{deviceType, deviceIndex, canIndex});                   \
        });                                                                                                            \
    }                                                                                                                  \
    static_assert(std::is_same_v<decltype(prefix##_OpenWnd), ChannelTool_OpenWndFn>);                                  \
    TOOL_CLOSE_AND_LANGUAGE_EXPORTS(prefix, App)
