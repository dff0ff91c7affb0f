// The four exports the analysis host binds by name; nothing else of the library is visible.
#include "PellixApp.h"
#include "ToolExports.h"

// FSH_OpenWnd, FSH_CloseWnd and FSH_SetLanguage.
CHANNEL_TOOL_EXPORTS(FSH, CPellixApp);

// Kept for the host's sake; it changes nothing.
TOOL_EXPORT void FSH_SetOnSendFrmListener(uint32_t) {}
