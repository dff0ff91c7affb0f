/*
 * Copies control texts from one dialog to another: each control of the source with an addressed id
 * gives its text, cut to 255 characters, to the target's same control when non-empty.
 */
#include "LangManager.h"

#include <QString>

namespace {

constexpr WORD kUnaddressedId = 0xFFFF;
constexpr qsizetype kMaxControlText = 255;  // characters

}  // namespace

void CLangManager::CopyControlTexts(const kit::CDialog& from, kit::CDialog& to)
{
    for (const kit::CDialog::Control& control : from.GetControls()) {
        const WORD id = control.item.id;
        if (id == kUnaddressedId) continue;
        const std::string text = QString::fromStdString(from.GetDlgItemText(id)).left(kMaxControlText).toStdString();
        if (!text.empty()) to.SetDlgItemText(id, text);
    }
}
