/*
 * Serves strings, menus and dialog templates from a parsed XML file, falling back to the base
 * resource manager for any id the file lacks or when the file failed to load. Dialog templates are
 * kept by id in a map that owns them, and Close drops both the file and that map.
 */
#include "XTPResourceManagerXMLEx.h"

CXTPPropExchangeXMLNodeEx::~CXTPPropExchangeXMLNodeEx() = default;

CXTPResourceManagerXMLEx::CXTPResourceManagerXMLEx(const std::string& path)
    : m_pRoot(std::make_unique<CXTPPropExchangeXMLNodeEx>(TRUE, nullptr, "resource"))
{
    // Both steps must succeed; otherwise every lookup falls back to the base manager.
    m_bValid = m_pRoot->LoadFromFile(path) && m_pRoot->OnBeforeExchange();
}

CXTPResourceManagerXMLEx::~CXTPResourceManagerXMLEx()
{
    Close();
}

BOOL CXTPResourceManagerXMLEx::LoadString(std::string* result, UINT id)
{
    const auto element = m_bValid && m_pRoot ? kit::FindById(*m_pRoot, "string", id) : nullptr;
    if (!element) return kit::CXTPResourceManager::LoadString(result, id);
    kit::PX_String(element.get(), "value", *result);
    return TRUE;
}

BOOL CXTPResourceManagerXMLEx::LoadMenu(kit::CMenu* menu, UINT id)
{
    const auto element = m_bValid && m_pRoot ? kit::FindById(*m_pRoot, "menu", id) : nullptr;
    if (!element) return kit::CXTPResourceManager::LoadMenu(menu, id);
    std::vector<MENUITEMTEMPLATEINFO> items;
    kit::ReadMenuItems(*element, items);
    // A menu in the file that is empty or cannot be built also falls back to the module's menu.
    if (!items.empty() && menu->LoadMenuIndirect(items)) return TRUE;
    return kit::CXTPResourceManager::LoadMenu(menu, id);
}

const kit::DLGTEMPLATEINFO* CXTPResourceManagerXMLEx::LoadDialogTemplate(UINT id)
{
    if (!m_bValid || !m_pRoot) return kit::CXTPResourceManager::LoadDialogTemplate(id);
    if (const auto cached = m_mapDialogs.find(id); cached != m_mapDialogs.end()) return cached->second.get();
    const auto element = kit::FindById(*m_pRoot, "dialog", id);
    if (!element) return kit::CXTPResourceManager::LoadDialogTemplate(id);
    auto dialog = std::make_unique<kit::DLGTEMPLATEINFO>(kit::ReadDialog(*element));
    // The map owns the template, so the returned pointer stays valid until Close clears it.
    return m_mapDialogs.emplace(id, std::move(dialog)).first->second.get();
}

void CXTPResourceManagerXMLEx::Close()
{
    kit::CXTPResourceManager::Close();
    m_pRoot.reset();
    m_mapDialogs.clear();
    m_bValid = FALSE;
}
