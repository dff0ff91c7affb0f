// The three exports the analysis host binds by name; nothing else of the library is visible.
#include "ToolExports.h"
#include "TovrinApp.h"

// ED_OpenWnd, ED_CloseWnd and ED_SetLanguage.
CHANNEL_TOOL_EXPORTS(ED, CTovrinApp);
