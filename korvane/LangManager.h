// Gives a live send dialog the texts of the installed language without rebuilding it: a hidden
// text-only copy is built from the language's template and its control texts are copied over,
// so labels and buttons change while edits keep what the user typed.
#pragma once

#include "CANGlobal.h"
#include "kit/dialog.h"
#include "kit/resources.h"

#include <string>

class CLangManager {
public:
    CLangManager() = default;
    virtual ~CLangManager() = default;

    // Copies the window text and every non-empty control text of template templateId onto
    // live's controls of the same id (at most 255 characters each). Controls with id -1 are
    // labels nobody addresses and are skipped.
    template <typename T>
    void Retranslate(CCANGlobal& global, T& live, UINT templateId)
    {
        const kit::DLGTEMPLATEINFO* found = kit::XTPResourceManager()->LoadDialogTemplate(templateId);
        if (!found) found = kit::FindModuleDialog(templateId);
        if (!found) return;
        T temporary(global);
        temporary.SetTextOnly();
        kit::DLGTEMPLATEINFO hidden = *found;
        hidden.style &= ~WS_VISIBLE;
        if (!temporary.CreateIndirect(hidden)) return;
        live.SetWindowText(temporary.GetWindowText());
        CopyControlTexts(temporary, live);
        temporary.DestroyWindow();
    }

private:
    static void CopyControlTexts(const kit::CDialog& from, kit::CDialog& to);
};
