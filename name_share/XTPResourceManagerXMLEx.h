// The resource manager of an XML language file: strings, menus and dialog templates by id
// from the file, everything the file lacks from the module's own resources.
#pragma once

#include "kit/menu.h"
#include "kit/resources.h"
#include "kit/xml_node.h"

#include <map>
#include <memory>
#include <string>

class CXTPPropExchangeXMLNodeEx : public kit::CXTPPropExchangeXMLNode {
public:
    using kit::CXTPPropExchangeXMLNode::CXTPPropExchangeXMLNode;
    ~CXTPPropExchangeXMLNodeEx() override;
};

class CXTPResourceManagerXMLEx : public kit::CXTPResourceManager {
public:
    using MENUITEMTEMPLATEINFO = kit::MENUITEMTEMPLATEINFO;
    using DLGITEMTEMPLATEINFO = kit::DLGITEMTEMPLATEINFO;

    // Loads the file; the manager is valid only when the file is well-formed and its root
    // element is "resource".
    explicit CXTPResourceManagerXMLEx(const std::string& path);
    ~CXTPResourceManagerXMLEx() override;

    BOOL LoadString(std::string* result, UINT id) override;
    // The menu is built anew on every request.
    BOOL LoadMenu(kit::CMenu* menu, UINT id) override;
    // Built once per id and kept until Close.
    const kit::DLGTEMPLATEINFO* LoadDialogTemplate(UINT id) override;
    // Forgets the file: afterwards every lookup answers from the module's resources.
    void Close() override;

private:
    std::unique_ptr<CXTPPropExchangeXMLNodeEx> m_pRoot;
    std::map<UINT, std::unique_ptr<kit::DLGTEMPLATEINFO>> m_mapDialogs;
};
