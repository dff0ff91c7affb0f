// The dialog builder's control factory (internal to the kit).
#pragma once

#include "kit/dialog.h"

namespace kit {

// Makes the widget of one standard control, a child of parent; notifications go to owner as
// WM_COMMAND. previous is the widget made just before (the up-down control's automatic buddy).
QWidget* CreateControl(const DLGITEMTEMPLATEINFO& item, QWidget* parent, HWND owner, QWidget* previous);

// The class name as the kit matches it (upper case).
std::string Upper(std::string text);

// Gives a control its rectangle in pixels: combo boxes keep the height of their selection
// field, icons their own size, and up-down controls with an alignment style sit at the side of
// their buddy.
void PlaceControl(QWidget* control, const DLGITEMTEMPLATEINFO& item, const QRect& rect);

// The text as a label shows it: "&&" becomes "&", a single "&" (a mnemonic mark) is dropped.
QString LabelText(const std::string& caption);

}  // namespace kit

