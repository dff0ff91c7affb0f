/*
 * Reads menu and dialog definitions from a property-exchange XML node into flat template records.
 * ReadDialog fills the dialog's own fields and then one item record per "control" child, through
 * ReadControl and ReadPosition. ReadMenuItems flattens a nested "menuitem" tree depth first and
 * marks each level's structure with flags. FindById builds the query that selects a child by its
 * id attribute.
 */
#include "kit/resources.h"

#include "kit/dialog.h"
#include "kit/xml_node.h"

namespace kit {
namespace {

// The range of a template's 16-bit control count.
constexpr std::size_t kMaxControls = 0xFFFF;

// Window style of a control without "style": WS_CHILD | WS_VISIBLE | WS_GROUP.
constexpr DWORD kDefaultControlStyle = 0x50020000;

// "position" into the record's x, y, cx and cy, cut to 16 bits as a template holds them.
template <typename Record>
void ReadPosition(const CXTPPropExchangeXMLNode& element, Record& record)
{
    RECT position;
    PX_Rect(&element, "position", position, RECT{});
    // Right and bottom go into cx and cy as they stand, not as differences from left and top. A
    // value outside the short range wraps, so 70000 becomes 4464.
    record.x = static_cast<short>(position.left);
    record.y = static_cast<short>(position.top);
    record.cx = static_cast<short>(position.right);
    record.cy = static_cast<short>(position.bottom);
}

void ReadControl(const CXTPPropExchangeXMLNode& element, DLGITEMTEMPLATEINFO& item)
{
    PX_DWord(&element, "style", item.style, kDefaultControlStyle);
    PX_DWord(&element, "styleex", item.exStyle, 0);
    ReadPosition(element, item);
    PX_String(&element, "caption", item.caption, "");
    PX_String(&element, "class", item.className, "STATIC");
    PX_Short(&element, "id", item.id, 0xFFFF);
    PX_Int(&element, "resource", item.resource, 0);
    // A positive resource replaces whatever caption was read with a single space.
    if (item.resource > 0) item.caption = " ";
}

}  // namespace

void ReadMenuItems(const CXTPPropExchangeXMLNode& element, std::vector<MENUITEMTEMPLATEINFO>& items)
{
    const auto children = element.GetEnumerator("menuitem");
    for (std::size_t i = 0; i < children.size(); ++i) {
        const CXTPPropExchangeXMLNode& child = *children[i];
        int id = 0;
        MENUITEMTEMPLATEINFO item;
        PX_Int(&child, "id", id, 0);
        PX_String(&child, "caption", item.caption, "");
        item.id = static_cast<WORD>(id);
        // The item is reached again by index because the recursive call below appends to items and
        // may move its storage.
        const std::size_t index = items.size();
        items.push_back(std::move(item));
        if (child.IsSectionExists("menuitem")) {
            items[index].flags |= MF_POPUP;
            ReadMenuItems(child, items);
        } else if (id == 0) {
            items[index].flags |= MF_SEPARATOR;
        }
        // MF_END marks the last item of each level. File (with Open and a separator) followed by
        // Help flattens to File POPUP, Open, separator SEPARATOR|END, Help END.
        if (i + 1 == children.size()) items[index].flags |= MF_END;
    }
}

DLGTEMPLATEINFO ReadDialog(const CXTPPropExchangeXMLNode& element)
{
    DLGTEMPLATEINFO dialog;
    PX_DWord(&element, "style", dialog.style, 0);
    dialog.style |= DS_SETFONT;
    PX_DWord(&element, "styleex", dialog.exStyle, 0);
    ReadPosition(element, dialog);
    PX_String(&element, "fontface", dialog.fontFace, "MS Sans Serif");
    PX_Int(&element, "fontsize", dialog.fontSize, 8);
    PX_String(&element, "caption", dialog.caption, "");
    for (const auto& control : element.GetEnumerator("control")) {
        if (dialog.items.size() == kMaxControls) break;
        dialog.items.emplace_back();
        ReadControl(*control, dialog.items.back());
    }
    dialog.count = static_cast<WORD>(dialog.items.size());
    return dialog;
}

std::unique_ptr<CXTPPropExchangeXMLNode> FindById(const CXTPPropExchangeXMLNode& node, const char* name, UINT id)
{
    const std::string path = std::string(name) + "[@id = \"" + std::to_string(static_cast<int>(id)) + "\"]";
    return node.GetSection(path.c_str());
}

}  // namespace kit
