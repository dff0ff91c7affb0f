/*
 * Builds Qt menus and toolbars from menu templates and toolbar resources, turning each choice into
 * a WM_COMMAND posted to an owner window. CMenu reads a flat template list into a tree of items,
 * popups nesting until an item marked MF_END, and CreateQMenu, FillMenuBar and TrackPopupMenu make
 * new Qt menus from that tree each time. An action's enabled and checked state is pulled from the
 * owner's QueryCommandState just before a menu opens, and for a loaded toolbar each time the event
 * loop is about to wait. CToolBar either loads its buttons through the owner's module or creates
 * checkable ones inside the owner window, kept across its top edge.
 */
#include "kit/menu.h"

#include "kit/window.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QThread>
#include <QToolBar>

namespace kit {
namespace {

void SendCommand(CWnd* owner, UINT id)
{
    // Posted rather than sent, so the owner handles the command after the menu or button click has
    // finished; the high word carries BN_CLICKED and a null owner gets nothing.
    if (owner) owner->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
}

void ApplyCommandState(QAction* action, CWnd* owner)
{
    // Separators and popup entries carry id 0 and are left alone.
    const UINT id = action->data().toUInt();
    if (!owner || id == 0) return;
    const CCmdUI state = owner->QueryCommandState(id);
    action->setEnabled(state.m_bEnabled != FALSE);
    // An action becomes checkable when the owner reports a check or it is still checked, so a
    // checked action can be cleared: check 1 makes it checkable and checked, a later 0 leaves it
    // checkable and unchecked, and a further 0 makes it plain.
    action->setCheckable(state.m_nCheck != 0 || action->isChecked());
    action->setChecked(state.m_nCheck != 0);
}

void AddItems(QMenu* menu, const std::vector<CMenu::Item>& items, CWnd* owner)
{
    for (const CMenu::Item& item : items) {
        const QString caption = QString::fromStdString(item.caption);
        // Popups nest through CreateQMenu with this menu as their parent; commands keep their id
        // in the action's data for ApplyCommandState.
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
    // State is fetched afresh each time the menu opens, so it reflects the owner at that moment.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, owner] {
        for (QAction* action : menu->actions()) ApplyCommandState(action, owner);
    });
}

}  // namespace

BOOL CMenu::LoadMenuIndirect(const std::vector<MENUITEMTEMPLATEINFO>& items)
{
    // Cleared first, so a template that fails to read leaves the menu empty; an empty template
    // fails too.
    m_items.clear();
    std::size_t index = 0;
    std::vector<Item> level;
    if (items.empty() || !ReadLevel(items, index, level)) return FALSE;
    m_items = std::move(level);
    return TRUE;
}

// index is shared across levels and moves forward as items are read; a level ends at an item
// marked MF_END and returns true, while running out first returns false. For File (popup), Open,
// Exit (end), Help (popup, end), About (end), File holds Open and Exit, Help holds About, and
// Help's end closes the top level.
bool CMenu::ReadLevel(const std::vector<MENUITEMTEMPLATEINFO>& items, std::size_t& index, std::vector<Item>& level)
{
    while (index < items.size()) {
        const MENUITEMTEMPLATEINFO& source = items[index++];
        Item item{source.flags, source.id, source.caption, nullptr};
        if (source.flags & MF_POPUP) {
            // A popup's id is zeroed so command-state refresh skips it.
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
    // Tells whether anything was loaded before clearing.
    const BOOL had = IsLoaded();
    m_items.clear();
    return had;
}

CMenu* CMenu::GetSubMenu(int position) const
{
    if (position < 0 || position >= GetMenuItemCount()) return nullptr;
    // Null for a plain command at that position.
    return m_items[static_cast<std::size_t>(position)].popup.get();
}

// A new menu each call, owned by parent, or by the caller when parent is null.
QMenu* CMenu::CreateQMenu(CWnd* owner, QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    AddItems(menu, m_items, owner);
    return menu;
}

// Only top-level popups become menu-bar entries; plain commands at the top level are skipped.
void CMenu::FillMenuBar(QMenuBar* bar, CWnd* owner) const
{
    for (const Item& item : m_items) {
        if (!item.popup) continue;
        QMenu* menu = item.popup->CreateQMenu(owner, bar);
        menu->setTitle(QString::fromStdString(item.caption));
        bar->addMenu(menu);
    }
}

// The flags are not read; exec blocks until the menu closes and the menu is deleted on return,
// while any chosen command arrives later through the posted message.
BOOL CMenu::TrackPopupMenu(UINT /*flags*/, int x, int y, CWnd* owner) const
{
    if (!IsLoaded()) return FALSE;
    std::unique_ptr<QMenu> menu(CreateQMenu(owner, nullptr));
    menu->exec(QPoint(x, y));
    return TRUE;
}

// Text before the first newline is the description and the rest is the caption, so "Open a
// file\nOpen" gives "Open a file" and "Open"; with no newline both are the whole text.
void SplitCommandString(const std::string& text, std::string& description, std::string& caption)
{
    const std::size_t newline = text.find('\n');
    description = text.substr(0, newline);
    caption = newline == std::string::npos ? text : text.substr(newline + 1);
}

CToolBar::~CToolBar()
{
    // data() gives null once the bar has been destroyed, and deleting null does nothing.
    delete m_toolBar.data();
}

BOOL CToolBar::LoadToolBar(UINT id, CWnd* owner, QWidget* parent)
{
    std::vector<UINT> commands;
    // Fails without an owner or when the module cannot load the toolbar; a command of 0 makes a
    // separator.
    if (!owner || !owner->GetModule().LoadToolBar(id, commands)) return FALSE;
    m_owner = owner;
    m_toolBar = new QToolBar(parent);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const UINT command : commands) {
        if (command == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        std::string text, description, caption;
        owner->GetModule().LoadString(command, text);
        SplitCommandString(text, description, caption);
        QAction* action = m_toolBar->addAction(QString::fromStdString(caption));
        action->setData(command);
        action->setToolTip(QString::fromStdString(caption));
        action->setStatusTip(QString::fromStdString(description));
        QObject::connect(action, &QAction::triggered, action, [owner, command] { SendCommand(owner, command); });
    }
    // The thread's dispatcher signals each time the event loop is about to wait, so button states
    // are refreshed after every batch of events; the connection ends when the bar is destroyed.
    QObject::connect(QAbstractEventDispatcher::instance(m_toolBar->thread()), &QAbstractEventDispatcher::aboutToBlock,
                     m_toolBar, [this] { UpdateCommands(); });
    return TRUE;
}

void CToolBar::UpdateCommands()
{
    if (!m_toolBar) return;
    for (QAction* action : m_toolBar->actions()) ApplyCommandState(action, m_owner);
}

namespace {

// Lays a window's toolbar across the top of the window.
void FitToTop(QToolBar* toolBar)
{
    // Spans the parent's full width at the bar's preferred height.
    toolBar->setGeometry(0, 0, toolBar->parentWidget()->width(), toolBar->sizeHint().height());
}

// Keeps a window's toolbar across the top of the window as the window changes size.
class TopEdge : public QObject {
public:
    // Parented to the toolbar, so it is deleted along with it.
    explicit TopEdge(QToolBar* toolBar) : QObject(toolBar), m_toolBar(toolBar) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) FitToTop(m_toolBar);
        return false;
    }

private:
    QToolBar* m_toolBar;
};

}  // namespace

BOOL CToolBar::CreateInWindow(CWnd* owner, const std::vector<UINT>& buttons)
{
    // Fails without an owner widget or when this object already has a bar.
    if (!owner || !owner->GetWidget() || m_toolBar) return FALSE;
    m_owner = owner;
    m_toolBar = new QToolBar(owner->GetWidget());
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolBar->setMovable(false);
    for (const UINT command : buttons) {
        if (command == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* action = m_toolBar->addAction(QString());
        action->setData(command);
        action->setCheckable(true);
        // Qt flips the checked state on a click; the handler puts it back, so the pressed look
        // changes only through PressButton, and the command is posted. E.g. clicking an unpressed
        // button gives checked true, which is reset to false.
        QObject::connect(action, &QAction::triggered, action, [action, owner, command](bool checked) {
            action->setChecked(!checked);
            SendCommand(owner, command);
        });
    }
    // Watching the owner's resizes keeps the bar across its top.
    owner->GetWidget()->installEventFilter(new TopEdge(m_toolBar));
    FitToTop(m_toolBar);
    m_toolBar->show();
    return TRUE;
}

void CToolBar::SetSizes(int buttonWidth, int buttonHeight, int imageSize)
{
    if (!m_toolBar) return;
    m_toolBar->setIconSize(QSize(imageSize, imageSize));
    m_toolBar->setMinimumHeight(buttonHeight);
    // Separators get no minimum size; every other button gets the given width and height.
    for (QAction* action : m_toolBar->actions()) {
        if (QWidget* button = m_toolBar->widgetForAction(action); button && !action->isSeparator()) {
            button->setMinimumSize(buttonWidth, buttonHeight);
        }
    }
    FitToTop(m_toolBar);
}

// The first non-separator action with that id, or null when there is none or no bar.
QAction* CToolBar::FindButton(UINT id) const
{
    if (!m_toolBar) return nullptr;
    for (QAction* action : m_toolBar->actions()) {
        if (!action->isSeparator() && action->data().toUInt() == id) return action;
    }
    return nullptr;
}

BOOL CToolBar::SetButtonText(UINT id, const std::string& text)
{
    QAction* action = FindButton(id);
    if (!action) return FALSE;
    action->setText(QString::fromStdString(text));
    return TRUE;
}

std::string CToolBar::GetButtonText(UINT id) const
{
    QAction* action = FindButton(id);
    return action ? action->text().toStdString() : std::string();
}

BOOL CToolBar::SetButtonImage(UINT id, UINT imageId)
{
    QAction* action = FindButton(id);
    if (!action) return FALSE;
    action->setIcon(m_owner->GetModule().LoadImage(imageId));
    return TRUE;
}

BOOL CToolBar::PressButton(UINT id, BOOL press)
{
    QAction* action = FindButton(id);
    if (!action) return FALSE;
    action->setChecked(press != FALSE);
    return TRUE;
}

BOOL CToolBar::IsButtonPressed(UINT id) const
{
    QAction* action = FindButton(id);
    return action && action->isChecked() ? TRUE : FALSE;
}

BOOL CToolBar::EnableButton(UINT id, BOOL enable)
{
    QAction* action = FindButton(id);
    if (!action) return FALSE;
    action->setEnabled(enable != FALSE);
    return TRUE;
}

int CToolBar::GetHeight() const
{
    // 0 when no bar has been created.
    return m_toolBar ? m_toolBar->height() : 0;
}

}  // namespace kit
