// The four exports the analysis host binds by name; nothing else of the library is visible.
#include "PellixApp.h"
#include "morkett.h"

#include <type_traits>

#define PELLIX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Made at the first call, after the kit's part of this library, so that it goes first when
// the library unloads and closes its windows while the kit can still reach them.
CPellixApp& TheApp()
{
    static CPellixApp app;
    return app;
}

}  // namespace

PELLIX_EXPORT void FSH_OpenWnd(void* host, uint32_t deviceType, uint32_t deviceIndex, uint32_t canIndex)
{
    TheApp().OpenWnd(static_cast<HWND>(host), deviceType, deviceIndex, canIndex);
}

PELLIX_EXPORT void FSH_CloseWnd(void* host)
{
    TheApp().CloseWnd(static_cast<HWND>(host));
}

PELLIX_EXPORT void FSH_SetLanguage(int32_t language)
{
    TheApp().SetLanguage(language);
}

// Kept for the host's sake; it changes nothing.
PELLIX_EXPORT void FSH_SetOnSendFrmListener(uint32_t) {}

static_assert(std::is_same_v<decltype(FSH_OpenWnd), ChannelTool_OpenWndFn>);
static_assert(std::is_same_v<decltype(FSH_CloseWnd), Tool_CloseWndFn>);
static_assert(std::is_same_v<decltype(FSH_SetLanguage), Tool_SetLanguageFn>);
