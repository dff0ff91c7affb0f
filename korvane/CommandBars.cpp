/*
 * Turns a CCommandBarState into Qt toolbars whose buttons post command messages to an owner
 * window, and keeps those toolbars current. Load binds a bar to its layout, owner, control factory
 * and state. Rebuild then makes the actions, and Relabel fills captions, tool tips and status tips
 * from the language resources, adding keys from the shortcut table. After Load, UpdateCommands
 * runs each time the toolbar's thread is about to wait, asking the owner which commands are
 * enabled and checked. The bar keeps a pointer to the state and the tool-tip filter a reference to
 * its options, so the state must outlive the bar.
 */
#include "CommandBars.h"

#include "kit/resources.h"

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

namespace korvane {
namespace {

constexpr const char* kCommandProperty = "korvaneCommand";
constexpr const char* kUserMenuProperty = "korvaneUserMenu";

// Holds back the tooltips of a bar's buttons while the options say so.
class ToolTipGate : public QObject {
public:
    // Holds a reference to the options, so switching showToolTips takes effect at the next tooltip
    // without a Rebuild.
    ToolTipGate(const CommandBarOptions& options, QObject* parent) : QObject(parent), m_options(options) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        // Returning true consumes the ToolTip event before the button sees it; every other event
        // passes.
        return event->type() == QEvent::ToolTip && !m_options.showToolTips;
    }

private:
    const CommandBarOptions& m_options;
};

void PostCommand(kit::CWnd* owner, UINT id)
{
    // Posted, not sent, so the command runs from the owner's queue after the click handling
    // returns; the id fills the low WORD of wParam and BN_CLICKED the high one.
    owner->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
}

UINT CommandOf(const QAction* action)
{
    // Actions without the property, such as separators and user-menu buttons, read as 0.
    return action->property(kCommandProperty).toUInt();
}

void ApplyState(QAction* action, kit::CWnd* owner)
{
    const UINT id = CommandOf(action);
    // Actions with no command are ignored; widget actions get only their enabled state, and every
    // other action is made checkable and checked from the owner's answer.
    if (id == 0) return;
    const kit::CCmdUI state = owner->QueryCommandState(id);
    action->setEnabled(state.m_bEnabled != FALSE);
    if (qobject_cast<QWidgetAction*>(action)) return;
    action->setCheckable(true);
    action->setChecked(state.m_nCheck != 0);
}

// The items of a drop-down's menu take their captions from menu id of the installed language;
// items the frame adds itself (device and language lists) are left to it.
void RelabelDropDownMenu(QMenu* popup, UINT id)
{
    kit::CMenu menu;
    if (!kit::XTPResourceManager()->LoadMenu(&menu, id) || !menu.GetSubMenu(0)) return;
    for (const kit::CMenu::Item& item : menu.GetSubMenu(0)->GetItems()) {
        // Separators are skipped; an action whose data matches no item keeps its text.
        if (item.id == 0) continue;
        for (QAction* action : popup->actions())
            if (action->data().toUInt() == item.id) action->setText(QString::fromStdString(item.caption));
    }
}

Qt::ToolButtonStyle QtStyle(ButtonStyle style)
{
    switch (style) {
    case ButtonStyle::IconAndCaption: return Qt::ToolButtonTextBesideIcon;
    case ButtonStyle::CaptionOnly: return Qt::ToolButtonTextOnly;
    default: return Qt::ToolButtonIconOnly;
    }
}

}  // namespace

QIcon CommandIcon(UINT id)
{
    return kit::ThisModule().LoadImage(id);
}

std::string CommandCaption(UINT id)
{
    std::string text, description, caption;
    kit::XTPResourceManager()->LoadString(&text, id);
    kit::SplitCommandString(text, description, caption);
    return caption;
}

QString PlainCaption(const std::string& text)
{
    // Qt reads '&' as a mnemonic marker, so each one is doubled to show literally: "A&B" becomes
    // "A&&B" and displays as "A&B".
    return QString::fromStdString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

std::string DropDownCaption(UINT id)
{
    kit::CMenu menu;
    // The caption of the menu's first item; empty when the menu does not load or has no items.
    if (!kit::XTPResourceManager()->LoadMenu(&menu, id) || menu.GetItems().empty()) return {};
    return menu.GetItems().front().caption;
}

QToolButton* CreateMenuDropDown(UINT id, kit::CWnd* owner, QWidget* parent)
{
    kit::CMenu menu;
    // nullptr when the menu or its first submenu is missing; the command property lets Relabel
    // find the button and treat it as a drop-down.
    if (!kit::XTPResourceManager()->LoadMenu(&menu, id) || !menu.GetSubMenu(0)) return nullptr;
    auto* button = new QToolButton(parent);
    button->setMenu(menu.GetSubMenu(0)->CreateQMenu(owner, button));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(CommandIcon(id));
    button->setText(QString::fromStdString(menu.GetItems().front().caption));
    button->setProperty(kCommandProperty, id);
    return button;
}

BOOL CCommandBar::Load(UINT id, kit::CWnd* owner, QMainWindow* frame, int iconSize, const CCommandBarState& state,
                       const ControlFactory& factory)
{
    // FALSE, with nothing made, when the state holds no layout for id, since Rebuild reads it with
    // at().
    if (!state.toolBars.count(id)) return FALSE;
    m_id = id;
    m_iconSize = iconSize;
    m_owner = owner;
    m_state = &state;
    m_factory = factory;
    m_toolBar = new QToolBar(frame);
    m_toolBar->setObjectName(QStringLiteral("toolbar%1").arg(id));
    m_toolBar->setContextMenuPolicy(Qt::CustomContextMenu);
    m_toolTipGate = new ToolTipGate(state.options, m_toolBar);
    frame->addToolBar(Qt::TopToolBarArea, m_toolBar);
    Rebuild();
    // The update pass runs each time the event loop is about to block; with m_toolBar as context
    // the connection ends when the toolbar is destroyed, and the destructor disconnects it when
    // the bar goes first.
    m_updatePass = QObject::connect(QAbstractEventDispatcher::instance(m_toolBar->thread()),
                                    &QAbstractEventDispatcher::aboutToBlock, m_toolBar, [this] { UpdateCommands(); });
    return TRUE;
}

void CCommandBar::Rebuild()
{
    if (!m_toolBar) return;
    // Every current action is deleted before the layout is added again, so a Rebuild follows any
    // change of state; large icons override the size given to Load.
    for (QAction* action : m_toolBar->actions()) delete action;
    const int size = m_state->options.largeIcons ? kLargeIconSize : m_iconSize;
    m_toolBar->setIconSize(QSize(size, size));
    for (const ToolBarItem& item : m_state->toolBars.at(m_id)) AddItem(item);
    // The new actions have no text yet; Relabel supplies captions and tips.
    Relabel();
}

void CCommandBar::AddItem(const ToolBarItem& item)
{
    QAction* action = nullptr;
    switch (item.kind) {
    case ToolBarItem::Kind::Separator: m_toolBar->addSeparator(); return;
    case ToolBarItem::Kind::Command: action = AddCommand(item.id); break;
    case ToolBarItem::Kind::UserMenu: action = AddUserMenu(item); break;
    }
    // Separators return early, so only buttons and widgets get the tooltip filter.
    if (QWidget* widget = m_toolBar->widgetForAction(action)) widget->installEventFilter(m_toolTipGate);
}

QAction* CCommandBar::AddCommand(UINT command)
{
    // The factory may supply a widget for the command, which still carries the command id;
    // otherwise a plain button that posts the command is made, with no text until Relabel.
    const ControlRequest request = m_factory(command, m_toolBar);
    QAction* action = nullptr;
    if (request.widget) {
        action = m_toolBar->addWidget(request.widget);
    } else {
        const QIcon icon = CommandIcon(command);
        action = m_toolBar->addAction(icon, QString());
        kit::CWnd* owner = m_owner;
        QObject::connect(action, &QAction::triggered, m_toolBar, [owner, command] { PostCommand(owner, command); });
        if (auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(action)))
            button->setToolButtonStyle(QtStyle(icon.isNull() ? ButtonStyle::CaptionOnly : request.style));
    }
    action->setProperty(kCommandProperty, command);
    return action;
}

QAction* CCommandBar::AddUserMenu(const ToolBarItem& item)
{
    auto* button = new QToolButton(m_toolBar);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The user's caption is shown literally, '&' included, and also serves as the tool tip.
    button->setText(PlainCaption(item.caption));
    button->setToolTip(QString::fromStdString(item.caption));
    auto* popup = new QMenu(button);
    kit::CWnd* owner = m_owner;
    for (const UINT command : item.commands) {
        QAction* entry = popup->addAction(CommandIcon(command), QString());
        entry->setProperty(kCommandProperty, command);
        QObject::connect(entry, &QAction::triggered, popup, [owner, command] { PostCommand(owner, command); });
    }
    // The bar's update pass walks only top-level actions, so the menu entries get their states
    // when the menu is about to show.
    QObject::connect(popup, &QMenu::aboutToShow, popup, [popup, owner] {
        for (QAction* entry : popup->actions()) ApplyState(entry, owner);
    });
    button->setMenu(popup);
    QAction* action = m_toolBar->addWidget(button);
    // Marks the button for Relabel; with no command id, Buttons lists it as 0 and UpdateCommands
    // skips it.
    action->setProperty(kUserMenuProperty, true);
    return action;
}

CCommandBar::~CCommandBar()
{
    QObject::disconnect(m_updatePass);
}

QAction* CCommandBar::FindAction(UINT id) const
{
    if (!m_toolBar) return nullptr;
    for (QAction* action : m_toolBar->actions())
        if (CommandOf(action) == id) return action;
    return nullptr;
}

std::vector<UINT> CCommandBar::Buttons() const
{
    std::vector<UINT> buttons;
    // Listed in bar order, with 0 for separators and user menus.
    if (m_toolBar)
        for (const QAction* action : m_toolBar->actions()) buttons.push_back(CommandOf(action));
    return buttons;
}

void CCommandBar::Relabel()
{
    if (!m_toolBar) return;
    m_toolBar->setWindowTitle(QString::fromStdString(CCommandCatalog::ToolBarTitle(m_id)));
    for (QAction* action : m_toolBar->actions()) {
        // A user menu keeps the user's caption; only its entries are relabelled.
        if (action->property(kUserMenuProperty).toBool()) {
            auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(action));
            for (QAction* entry : button->menu()->actions()) RelabelAction(entry, CommandOf(entry));
            continue;
        }
        const UINT id = CommandOf(action);
        if (id == 0) continue;
        // Drop-downs take their button text and item captions from their menu resource, not from
        // the string table.
        if (auto* dropDown = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(action)); dropDown && dropDown->menu()) {
            dropDown->setText(QString::fromStdString(DropDownCaption(id)));
            RelabelDropDownMenu(dropDown->menu(), id);
            continue;
        }
        // A label widget shows the caption, and its action still gets text and tips below.
        if (auto* label = qobject_cast<QLabel*>(m_toolBar->widgetForAction(action)))
            label->setText(QString::fromStdString(CommandCaption(id)));
        RelabelAction(action, id);
    }
}

void CCommandBar::RelabelAction(QAction* action, UINT id)
{
    std::string text, description, caption;
    kit::XTPResourceManager()->LoadString(&text, id);
    kit::SplitCommandString(text, description, caption);
    QString tip = QString::fromStdString(description);
    const std::vector<QKeyCombination> keys = m_state->shortcuts.KeysOf(id);
    // The tip becomes the description followed by the keys, as in "Save the file (Ctrl+S, F2)",
    // only when the option is on and the command has keys; the status tip never lists keys.
    if (m_state->options.shortcutsInToolTips && !keys.empty()) {
        QStringList names;
        for (const QKeyCombination key : keys) names << QString::fromStdString(KeyText(key));
        tip += QStringLiteral(" (%1)").arg(names.join(QStringLiteral(", ")));
    }
    action->setText(QString::fromStdString(caption));
    action->setToolTip(tip);
    action->setStatusTip(QString::fromStdString(description));
}

void CCommandBar::UpdateCommands()
{
    if (!m_toolBar) return;
    for (QAction* action : m_toolBar->actions()) ApplyState(action, m_owner);
}

QMenu* CreateToolBarMenu(const std::vector<QToolBar*>& bars, kit::CWnd* customizer)
{
    // bars must not be empty: the first bar parents the menu, which deletes itself once closed.
    auto* menu = new QMenu(bars.front());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QToolBar* bar : bars) {
        QAction* entry = menu->addAction(PlainCaption(bar->windowTitle().toStdString()));
        entry->setCheckable(true);
        entry->setChecked(bar->isVisible());
        // The entries only show which bars are visible; they are disabled, so no bar can be hidden
        // from here.
        entry->setEnabled(false);
    }
    menu->addSeparator();
    QAction* customize = menu->addAction(QString::fromStdString(CommandCaption(ID_CUSTOMIZE)));
    customize->setData(ID_CUSTOMIZE);
    // Customize is posted to customizer, not to the bars' owner.
    QObject::connect(customize, &QAction::triggered, menu, [customizer] { PostCommand(customizer, ID_CUSTOMIZE); });
    return menu;
}

}  // namespace korvane
