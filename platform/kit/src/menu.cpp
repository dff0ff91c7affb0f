#include "kit/menu.h"

#include "kit/window.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QThread>
#include <QToolBar>

namespace kit {
namespace {

void SendCommand(CWnd* owner, UINT id)
{
    if (owner) owner->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
}

void ApplyCommandState(QAction* action, CWnd* owner)
{
    const UINT id = action->data().toUInt();
    if (!owner || id == 0) return;
    const CCmdUI state = owner->QueryCommandState(id);
    action->setEnabled(state.m_bEnabled != FALSE);
    action->setCheckable(state.m_nCheck != 0 || action->isChecked());
    action->setChecked(state.m_nCheck != 0);
}

void AddItems(QMenu* menu, const std::vector<CMenu::Item>& items, CWnd* owner)
{
    for (const CMenu::Item& item : items) {
        const QString caption = QString::fromStdString(item.caption);
        if (item.popup) {
            menu->addMenu(item.popup->CreateQMenu(owner, menu))->setText(caption);
        } else if (item.flags & MF_SEPARATOR) {
            menu->addSeparator();
        } else {
            QAction* action = menu->addAction(caption);
            action->setData(item.id);
            QObject::connect(action, &QAction::triggered, action, [owner, id = item.id] { SendCommand(owner, id); });
        }
    }
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, owner] {
        for (QAction* action : menu->actions()) ApplyCommandState(action, owner);
    });
}

}  // namespace

BOOL CMenu::LoadMenuIndirect(const std::vector<MENUITEMTEMPLATEINFO>& items)
{
    m_items.clear();
    std::size_t index = 0;
    std::vector<Item> level;
    if (items.empty() || !ReadLevel(items, index, level)) return FALSE;
    m_items = std::move(level);
    return TRUE;
}

bool CMenu::ReadLevel(const std::vector<MENUITEMTEMPLATEINFO>& items, std::size_t& index, std::vector<Item>& level)
{
    while (index < items.size()) {
        const MENUITEMTEMPLATEINFO& source = items[index++];
        Item item{source.flags, source.id, source.caption, nullptr};
        if (source.flags & MF_POPUP) {
            item.id = 0;
            item.popup = std::make_shared<CMenu>();
            if (!ReadLevel(items, index, item.popup->m_items)) return false;
        }
        level.push_back(std::move(item));
        if (source.flags & MF_END) return true;
    }
    return false;
}

BOOL CMenu::DestroyMenu()
{
    const BOOL had = IsLoaded();
    m_items.clear();
    return had;
}

CMenu* CMenu::GetSubMenu(int position) const
{
    if (position < 0 || position >= GetMenuItemCount()) return nullptr;
    return m_items[static_cast<std::size_t>(position)].popup.get();
}

QMenu* CMenu::CreateQMenu(CWnd* owner, QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    AddItems(menu, m_items, owner);
    return menu;
}

void CMenu::FillMenuBar(QMenuBar* bar, CWnd* owner) const
{
    for (const Item& item : m_items) {
        if (!item.popup) continue;
        QMenu* menu = item.popup->CreateQMenu(owner, bar);
        menu->setTitle(QString::fromStdString(item.caption));
        bar->addMenu(menu);
    }
}

BOOL CMenu::TrackPopupMenu(UINT /*flags*/, int x, int y, CWnd* owner) const
{
    if (!IsLoaded()) return FALSE;
    std::unique_ptr<QMenu> menu(CreateQMenu(owner, nullptr));
    menu->exec(QPoint(x, y));
    return TRUE;
}

void SplitCommandString(const std::string& text, std::string& description, std::string& caption)
{
    const std::size_t newline = text.find('\n');
    description = text.substr(0, newline);
    caption = newline == std::string::npos ? text : text.substr(newline + 1);
}

CToolBar::~CToolBar()
{
    delete m_toolBar.data();
}

BOOL CToolBar::LoadToolBar(UINT id, CWnd* owner, QWidget* parent)
{
    std::vector<UINT> commands;
    CXTPResourceManager* manager = owner ? owner->GetModule().ResourceManager() : nullptr;
    if (!manager || !manager->LoadToolBar(&commands, id)) return FALSE;
    m_owner = owner;
    m_toolBar = new QToolBar(parent);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const UINT command : commands) {
        if (command == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        std::string text, description, caption;
        manager->LoadString(&text, command);
        SplitCommandString(text, description, caption);
        QAction* action = m_toolBar->addAction(QString::fromStdString(caption));
        action->setData(command);
        action->setToolTip(QString::fromStdString(caption));
        action->setStatusTip(QString::fromStdString(description));
        QObject::connect(action, &QAction::triggered, action, [owner, command] { SendCommand(owner, command); });
    }
    QObject::connect(QAbstractEventDispatcher::instance(m_toolBar->thread()), &QAbstractEventDispatcher::aboutToBlock,
                     m_toolBar, [this] { UpdateCommands(); });
    return TRUE;
}

void CToolBar::UpdateCommands()
{
    if (!m_toolBar) return;
    for (QAction* action : m_toolBar->actions()) ApplyCommandState(action, m_owner);
}

}  // namespace kit
