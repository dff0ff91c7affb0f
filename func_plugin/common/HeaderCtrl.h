// The header that the analysis tools' report lists take over (the frame analyser's lists, the
// error display's list): it paints onto white, the area past the last column included, whatever
// colours the desktop gives headers, so it reads as part of the white list below it.
#pragma once

#include "kit/listctrl.h"

class CFrmHeaderCtrl : public kit::CHeaderCtrl {
public:
    // Takes over the header of list; FALSE when the list has none or it is taken already.
    BOOL TakeOver(kit::CListCtrl& list);
};
