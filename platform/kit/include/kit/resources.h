// Module resources and the installed resource manager.
//
// Every module (program, device plug-in, tool plug-in) carries its built-in resources in the
// XML language-file format, compiled into the module and handed to LoadModuleResources once at
// start. The kit's own CXTPResourceManager answers from them. A module may install a
// replacement manager (an XML language file) with SetResourceManager. Both are the module's own
// (kit/module.h): what one module loads or installs never changes another module's texts.
//
// The format: root "resource" (attribute "CompactMode" non-zero: values are attributes,
// otherwise child elements of the same name); children "string" (id, value), "menu" (id) with
// nested "menuitem" (id, caption), "dialog" (id, style, styleex, position, fontface, fontsize,
// caption) with "control" children (style, styleex, position, caption, class, id, resource).
// Built-in resources may also hold "toolbar" (id) elements with "button" children (id; 0 is a
// separator) and "accelerator" (id) tables with "accel" children (key, id): the key in Qt's
// portable text ("F6", "Ctrl+Shift+S") and the command it sends. Ids are matched as text: "0100"
// is not id 100.
#pragma once

#include "kit/wintypes.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

class CMenu;
class CXTPPropExchangeXMLNode;

// Menu item option flags.
inline constexpr WORD MF_POPUP = 0x10;
inline constexpr WORD MF_END = 0x80;
inline constexpr WORD MF_SEPARATOR = 0x800;

// One menu item of a menu template, in template order: a popup's items follow it directly and
// the last item of every level carries MF_END.
struct MENUITEMTEMPLATEINFO {
    WORD flags = 0;
    WORD id = 0;  // command id; not used for popups
    std::string caption;
};

// One control of a dialog template; positions and sizes in dialog units.
struct DLGITEMTEMPLATEINFO {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    WORD id = 0;
    std::string caption;
    std::string className;
    int resource = 0;  // > 0: the title is this icon or bitmap id instead of a text
};

// One entry of an accelerator table.
struct ACCELINFO {
    std::string key;  // Qt's portable key text
    UINT command = 0;
};

// One dialog template.
struct DLGTEMPLATEINFO {
    DWORD style = 0;  // DS_SETFONT (0x40) always set
    DWORD exStyle = 0;
    WORD count = 0;  // number of controls
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    std::string fontFace;
    int fontSize = 8;
    std::vector<DLGITEMTEMPLATEINFO> items;
};

// Reads the "menuitem" children of a "menu" (or popup) element, recursively, in template
// order with the popup, separator and end-of-level flags set.
void ReadMenuItems(const CXTPPropExchangeXMLNode& element, std::vector<MENUITEMTEMPLATEINFO>& items);

// Reads a "dialog" element with its controls (at most 65 535, the range of the count).
DLGTEMPLATEINFO ReadDialog(const CXTPPropExchangeXMLNode& element);

// The first element name[@id = "id"] under the node, with the id in signed decimal.
std::unique_ptr<CXTPPropExchangeXMLNode> FindById(const CXTPPropExchangeXMLNode& node, const char* name, UINT id);

// Reads the module's built-in resources; FALSE when the document is not well-formed or its root
// is not "resource". Later calls add to (and never replace) what is known.
BOOL LoadModuleResources(std::string_view xml);

// The module's own resources; nullptr or false when the module has no such resource.
const DLGTEMPLATEINFO* FindModuleDialog(UINT id);
bool FindModuleMenu(UINT id, std::vector<MENUITEMTEMPLATEINFO>& items);
bool FindModuleToolBar(UINT id, std::vector<UINT>& commands);
bool FindModuleAccelerators(UINT id, std::vector<ACCELINFO>& entries);

// The kit's resource manager: every lookup answers from the module's own resources. Derived
// managers override the lookups and call these for what they lack. UI thread only.
class CXTPResourceManager {
public:
    CXTPResourceManager() = default;
    virtual ~CXTPResourceManager() = default;
    CXTPResourceManager(const CXTPResourceManager&) = delete;
    CXTPResourceManager& operator=(const CXTPResourceManager&) = delete;

    // The string of id into result; FALSE (result unchanged) when there is none.
    virtual BOOL LoadString(std::string* result, UINT id);
    // The menu of id into menu; FALSE when there is none.
    virtual BOOL LoadMenu(CMenu* menu, UINT id);
    // The command ids of toolbar id (0 for a separator).
    virtual BOOL LoadToolBar(std::vector<UINT>* commands, UINT id);
    // The dialog template of id, owned by the manager; nullptr when there is none.
    virtual const DLGTEMPLATEINFO* LoadDialogTemplate(UINT id);
    // Releases what the manager holds.
    virtual void Close() {}

    BOOL IsValid() const { return m_bValid; }

protected:
    BOOL m_bValid = TRUE;
};

// The module's installed manager (the kit's own one until another is installed).
CXTPResourceManager* XTPResourceManager();

// Installs manager (taking ownership). An invalid manager is deleted and FALSE returned; the
// installed one stays. Otherwise the installed one is deleted and replaced. nullptr puts the
// kit's own manager back.
BOOL SetResourceManager(CXTPResourceManager* manager);

}  // namespace kit
