#include "CommandBars.h"

#include "kit/resources.h"

#include <QAbstractEventDispatcher>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

namespace korvane {
namespace {

constexpr const char* kCommandProperty = "korvaneCommand";

void PostCommand(kit::CWnd* owner, UINT id)
{
    owner->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
}

UINT CommandOf(const QAction* action)
{
    return action->property(kCommandProperty).toUInt();
}

void ApplyState(QAction* action, kit::CWnd* owner)
{
    const UINT id = CommandOf(action);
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

std::string DropDownCaption(UINT id)
{
    kit::CMenu menu;
    if (!kit::XTPResourceManager()->LoadMenu(&menu, id) || menu.GetItems().empty()) return {};
    return menu.GetItems().front().caption;
}

QToolButton* CreateMenuDropDown(UINT id, kit::CWnd* owner, QWidget* parent)
{
    kit::CMenu menu;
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

BOOL CCommandBar::Load(UINT id, const std::string& title, kit::CWnd* owner, QMainWindow* frame, int iconSize,
                       const ControlFactory& factory)
{
    std::vector<UINT> commands;
    if (!kit::XTPResourceManager()->LoadToolBar(&commands, id)) return FALSE;
    m_owner = owner;
    m_toolBar = new QToolBar(QString::fromStdString(title), frame);
    m_toolBar->setObjectName(QStringLiteral("toolbar%1").arg(id));
    m_toolBar->setIconSize(QSize(iconSize, iconSize));
    frame->addToolBar(Qt::TopToolBarArea, m_toolBar);
    for (const UINT command : commands) {
        if (command == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        const ControlRequest request = factory(command, m_toolBar);
        QAction* action = nullptr;
        if (request.widget) {
            action = m_toolBar->addWidget(request.widget);
        } else {
            action = m_toolBar->addAction(CommandIcon(command), QString());
            QObject::connect(action, &QAction::triggered, m_toolBar, [owner, command] { PostCommand(owner, command); });
            if (auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(action)))
                button->setToolButtonStyle(QtStyle(request.style));
        }
        action->setProperty(kCommandProperty, command);
    }
    Relabel();
    m_updatePass = QObject::connect(QAbstractEventDispatcher::instance(m_toolBar->thread()),
                                    &QAbstractEventDispatcher::aboutToBlock, m_toolBar, [this] { UpdateCommands(); });
    return TRUE;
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

void CCommandBar::Relabel()
{
    if (!m_toolBar) return;
    for (QAction* action : m_toolBar->actions()) {
        const UINT id = CommandOf(action);
        if (id == 0) continue;
        if (auto* dropDown = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(action)); dropDown && dropDown->menu()) {
            dropDown->setText(QString::fromStdString(DropDownCaption(id)));
            RelabelDropDownMenu(dropDown->menu(), id);
            continue;
        }
        std::string text, description, caption;
        kit::XTPResourceManager()->LoadString(&text, id);
        kit::SplitCommandString(text, description, caption);
        if (auto* label = qobject_cast<QLabel*>(m_toolBar->widgetForAction(action))) label->setText(QString::fromStdString(caption));
        action->setText(QString::fromStdString(caption));
        action->setToolTip(QString::fromStdString(description));
        action->setStatusTip(QString::fromStdString(description));
    }
}

void CCommandBar::UpdateCommands()
{
    if (!m_toolBar) return;
    for (QAction* action : m_toolBar->actions()) ApplyState(action, m_owner);
}

}  // namespace korvane
