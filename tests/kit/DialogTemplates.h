// Dialog templates built in code for the kit's dialog and list tests.
#pragma once

#include "kit/dialog.h"

#include <utility>
#include <vector>

namespace testsupport {

// Control ORs this into any style it gets, so a test clears WS_VISIBLE afterwards to hide a
// control.
inline constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// A captioned modal frame with a system menu, the default style for Template.
inline constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// Position and size are in dialog units. Any style given is added to kChild.
inline kit::DLGITEMTEMPLATEINFO Control(const char* className, WORD id, DWORD style, const char* caption = "",
                                        short x = 10, short y = 10, short cx = 50, short cy = 14)
{
    kit::DLGITEMTEMPLATEINFO item;
    item.className = className;
    item.id = id;
    item.style = kChild | style;
    item.caption = caption;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    return item;
}

// DS_SETFONT is always added so the font fields take effect. count is kept equal to items.size().
inline kit::DLGTEMPLATEINFO Template(std::vector<kit::DLGITEMTEMPLATEINFO> items, DWORD style = kPopup)
{
    kit::DLGTEMPLATEINFO t;
    t.style = style | DS_SETFONT;
    t.cx = 200;
    t.cy = 120;
    t.caption = "Probe";
    t.fontFace = "MS Sans Serif";
    t.fontSize = 8;
    t.items = std::move(items);
    t.count = static_cast<WORD>(t.items.size());
    return t;
}

}  // namespace testsupport
