// The three exports the analysis host binds by name; nothing else of the library is visible.
#include "ProgramFolder.h"
#include "TovrinApp.h"
#include "morkett.h"

#include <type_traits>

#define TOVRIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Made at the first call, after the kit's part of this library, so that it goes first when
// the library unloads and closes its windows while the kit can still reach them.
CTovrinApp& TheApp()
{
    static CTovrinApp app(ExecutableFolder());
    return app;
}

}  // namespace

TOVRIN_EXPORT void ED_OpenWnd(void* host, uint32_t deviceType, uint32_t deviceIndex, uint32_t canIndex)
{
    TheApp().OpenWnd(static_cast<HWND>(host), deviceType, deviceIndex, canIndex);
}

TOVRIN_EXPORT void ED_CloseWnd(void* host)
{
    TheApp().CloseWnd(static_cast<HWND>(host));
}

TOVRIN_EXPORT void ED_SetLanguage(int32_t language)
{
    TheApp().SetLanguage(language);
}

static_assert(std::is_same_v<decltype(ED_OpenWnd), ChannelTool_OpenWndFn>);
static_assert(std::is_same_v<decltype(ED_CloseWnd), Tool_CloseWndFn>);
static_assert(std::is_same_v<decltype(ED_SetLanguage), Tool_SetLanguageFn>);
