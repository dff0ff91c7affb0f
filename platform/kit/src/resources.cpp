/*
 * Loads an XML resource document into process-wide tables of strings, menus, dialogs and toolbars,
 * and answers the resource-manager lookups from them. LoadModuleResources parses first and only
 * then fills the tables under one lock. For each id the first definition kept wins, within a
 * document and across repeated loads, so later documents only add unknown ids. Menus and toolbars
 * are copied out under the lock, while dialogs are handed out by pointer into their map.
 */
#include "kit/resources.h"

#include "kit/dialog.h"
#include "kit/menu.h"
#include "kit/module_strings.h"
#include "kit/xml_node.h"

#include <climits>
#include <cstdlib>
#include <mutex>

namespace kit {
namespace {

// The range of a template's 16-bit control count.
constexpr std::size_t kMaxControls = 0xFFFF;

// Window style of a control without "style": WS_CHILD | WS_VISIBLE | WS_GROUP.
constexpr DWORD kDefaultControlStyle = 0x50020000;

struct ModuleResources {
    std::mutex lock;
    std::map<UINT, DLGTEMPLATEINFO> dialogs;
    std::map<UINT, std::vector<MENUITEMTEMPLATEINFO>> menus;
    std::map<UINT, std::vector<UINT>> toolbars;
};

ModuleResources& module()
{
    // Built on first use. Map entries are not moved by later insertions and nothing here erases
    // them, so a FindModuleDialog pointer keeps naming the same template as more resources load.
    static ModuleResources resources;
    return resources;
}

struct Installed {
    CXTPResourceManager own;
    // An empty pointer means own is the manager handed out.
    std::unique_ptr<CXTPResourceManager> replacement;
};

Installed& installed()
{
    static Installed managers;
    return managers;
}

// The element's "id" attribute when it reads exactly like a decimal number.
bool CanonicalId(const CXTPPropExchangeXMLNode& element, UINT& id)
{
    std::string text;
    if (!element.ReadAttribute("id", text)) return false;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // Only text that prints back unchanged is accepted. "12" and "-1" pass, while "012", "+12", "
    // 12", "12x" and "3000000000" (past INT_MAX) fail. "-1" is kept as UINT 4294967295.
    if (value < INT_MIN || value > INT_MAX || std::to_string(value) != text) return false;
    id = static_cast<UINT>(value);
    return true;
}

// Calls read(id, element) for the first element of each id among the root's children of name.
template <typename Read>
void ForEachFirstById(const CXTPPropExchangeXMLNode& root, const char* name, Read read)
{
    for (const auto& element : root.GetEnumerator(name)) {
        UINT id = 0;
        // Every element with an accepted id is passed on, duplicates included; each read callback
        // skips ids already stored.
        if (CanonicalId(*element, id)) read(id, *element);
    }
}

// "position" into the record's x, y, cx and cy, cut to 16 bits as a template holds them.
template <typename Record>
void ReadPosition(const CXTPPropExchangeXMLNode& element, Record& record)
{
    RECT position;
    PX_Rect(&element, "position", position, RECT{});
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
        const std::size_t index = items.size();
        items.push_back(std::move(item));
        if (child.IsSectionExists("menuitem")) {
            items[index].flags |= MF_POPUP;
            ReadMenuItems(child, items);
        } else if (id == 0) {
            items[index].flags |= MF_SEPARATOR;
        }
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
    // The id goes back through int so it prints as CanonicalId read it: UINT 4294967295 becomes
    // "-1", matching an id attribute of "-1".
    const std::string path = std::string(name) + "[@id = \"" + std::to_string(static_cast<int>(id)) + "\"]";
    return node.GetSection(path.c_str());
}

BOOL LoadModuleResources(std::string_view xml)
{
    CXTPPropExchangeXMLNode root(TRUE, nullptr, "resource");
    // A document that fails to parse returns FALSE before the lock is taken, leaving every table
    // unchanged.
    if (!root.LoadFromString(xml) || !root.OnBeforeExchange()) return FALSE;
    ModuleResources& resources = module();
    std::lock_guard guard(resources.lock);
    ForEachFirstById(root, "string", [](UINT id, const CXTPPropExchangeXMLNode& element) {
        std::string ignored;
        // A string already in the module string store, from any source, is kept.
        if (FindModuleString(id, ignored)) return;
        std::string value;
        PX_String(&element, "value", value);
        SetModuleString(id, std::move(value));
    });
    ForEachFirstById(root, "menu", [&](UINT id, const CXTPPropExchangeXMLNode& element) {
        if (resources.menus.count(id)) return;
        std::vector<MENUITEMTEMPLATEINFO> items;
        ReadMenuItems(element, items);
        // A menu with no items is not stored, so a later element or load with the same id can
        // still supply one.
        if (!items.empty()) resources.menus.emplace(id, std::move(items));
    });
    ForEachFirstById(root, "dialog", [&](UINT id, const CXTPPropExchangeXMLNode& element) {
        // ReadDialog runs before try_emplace checks the id, so a duplicate is read in full and
        // then dropped.
        resources.dialogs.try_emplace(id, ReadDialog(element));
    });
    ForEachFirstById(root, "toolbar", [&](UINT id, const CXTPPropExchangeXMLNode& element) {
        std::vector<UINT> commands;
        for (const auto& button : element.GetEnumerator("button")) {
            int command = 0;
            PX_Int(button.get(), "id", command, 0);
            // Command ids are cut to 16 bits before being widened back, so 65537 is stored as 1. A
            // toolbar without buttons is stored as an empty list.
            commands.push_back(static_cast<WORD>(command));
        }
        resources.toolbars.try_emplace(id, std::move(commands));
    });
    return TRUE;
}

const DLGTEMPLATEINFO* FindModuleDialog(UINT id)
{
    std::lock_guard guard(module().lock);
    const auto it = module().dialogs.find(id);
    // The lock covers only the lookup; the template is read through the returned pointer after the
    // lock is released.
    return it == module().dialogs.end() ? nullptr : &it->second;
}

bool FindModuleMenu(UINT id, std::vector<MENUITEMTEMPLATEINFO>& items)
{
    std::lock_guard guard(module().lock);
    const auto it = module().menus.find(id);
    if (it == module().menus.end()) return false;
    items = it->second;
    return true;
}

bool FindModuleToolBar(UINT id, std::vector<UINT>& commands)
{
    std::lock_guard guard(module().lock);
    const auto it = module().toolbars.find(id);
    if (it == module().toolbars.end()) return false;
    commands = it->second;
    return true;
}

BOOL CXTPResourceManager::LoadString(std::string* result, UINT id)
{
    // result is dereferenced unchecked, so it must point to a string.
    return FindModuleString(id, *result) ? TRUE : FALSE;
}

BOOL CXTPResourceManager::LoadMenu(CMenu* menu, UINT id)
{
    std::vector<MENUITEMTEMPLATEINFO> items;
    return FindModuleMenu(id, items) && menu->LoadMenuIndirect(items) ? TRUE : FALSE;
}

BOOL CXTPResourceManager::LoadToolBar(std::vector<UINT>* commands, UINT id)
{
    return FindModuleToolBar(id, *commands) ? TRUE : FALSE;
}

const DLGTEMPLATEINFO* CXTPResourceManager::LoadDialogTemplate(UINT id)
{
    return FindModuleDialog(id);
}

CXTPResourceManager* XTPResourceManager()
{
    Installed& managers = installed();
    return managers.replacement ? managers.replacement.get() : &managers.own;
}

BOOL SetResourceManager(CXTPResourceManager* manager)
{
    // Ownership is taken at once. An invalid manager is deleted on the FALSE return and the
    // current one stays. A null or valid manager replaces and destroys the previous replacement,
    // and null falls back to the built-in manager.
    std::unique_ptr<CXTPResourceManager> owned(manager);
    if (owned && !owned->IsValid()) return FALSE;
    installed().replacement = std::move(owned);
    return TRUE;
}

}  // namespace kit
