// The toolbars of the main frame and the channel frames: the buttons of the user's layout with
// their icons, captions and tooltips from the string table ("description\ncaption"), the
// controls a frame makes itself for some ids (drop-downs, combo boxes, labels), the menus the user
// made, and the update pass that enables and checks the buttons from the owner window whenever
// the UI thread idles.
#pragma once

#include "CommandBarState.h"
#include "kit/menu.h"
#include "kit/window.h"

#include <QToolButton>

#include <QPointer>
#include <QToolBar>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMainWindow;
class QMenu;
class QToolButton;

namespace korvane {

enum class ButtonStyle { IconOnly, IconAndCaption, CaptionOnly };

// How the frame wants the control of one id: its style, or a widget of its own.
struct ControlRequest {
    ButtonStyle style = ButtonStyle::IconOnly;
    QWidget* widget = nullptr;  // made by the frame; the bar takes it
};
using ControlFactory = std::function<ControlRequest(UINT id, QToolBar* bar)>;

// The icon of a command id from the program's icon set; empty when there is none.
QIcon CommandIcon(UINT id);

// The caption part of a command's string.
std::string CommandCaption(UINT id);

// A menu or button caption showing text as it stands ("&" is no mnemonic).
QString PlainCaption(const std::string& text);

// A customisable toolbar: its buttons, icon size and tips follow the command-bar state, and it is
// built anew from it after every customisation.
class CCommandBar {
public:
    static constexpr int kLargeIconSize = 32;

    CCommandBar() = default;
    // The bar's widget may outlive the object (a window destroyed from inside one of its own
    // handlers is deleted later): the update pass stops here.
    ~CCommandBar();
    CCommandBar(const CCommandBar&) = delete;
    CCommandBar& operator=(const CCommandBar&) = delete;

    // Builds customisable toolbar id on frame's top dock area from state (its layout of id, its
    // options and keys), with icons of iconSize unless large icons are chosen; commands go to
    // owner. A right click on the bar asks for its context menu (customContextMenuRequested).
    // FALSE when state has no layout for id.
    BOOL Load(UINT id, kit::CWnd* owner, QMainWindow* frame, int iconSize, const CCommandBarState& state,
              const ControlFactory& factory);
    QToolBar* GetToolBar() const { return m_toolBar; }
    UINT GetId() const { return m_id; }
    // The button of a command id; nullptr when the bar has none.
    QAction* FindAction(UINT id) const;
    // The command of each button in order; 0 for separators and menus of the user's.
    std::vector<UINT> Buttons() const;
    // The buttons, icon size and tips anew from the state.
    void Rebuild();
    // Title, captions and tooltips anew from the string table (after a language switch) and the
    // keys.
    void Relabel();
    void UpdateCommands();

private:
    void AddItem(const ToolBarItem& item);
    QAction* AddCommand(UINT command);
    QAction* AddUserMenu(const ToolBarItem& item);
    void RelabelAction(QAction* action, UINT id);

    QPointer<QToolBar> m_toolBar;
    UINT m_id = 0;
    int m_iconSize = 0;
    kit::CWnd* m_owner = nullptr;
    const CCommandBarState* m_state = nullptr;
    ControlFactory m_factory;
    QObject* m_toolTipGate = nullptr;  // child of the bar
    QMetaObject::Connection m_updatePass;
};

// The context menu of toolbars: each of bars by its title, ticked (they cannot be closed), then
// the customise entry, which posts ID_CUSTOMIZE to customizer.
QMenu* CreateToolBarMenu(const std::vector<QToolBar*>& bars, kit::CWnd* customizer);

// A drop-down button whose caption is the title of the first popup of menu id (through the
// installed resource manager) and whose menu is that popup; its commands go to owner.
// nullptr when the menu does not exist.
QToolButton* CreateMenuDropDown(UINT id, kit::CWnd* owner, QWidget* parent);

// The caption a drop-down of menu id shows: the title of the menu's first popup.
std::string DropDownCaption(UINT id);

}  // namespace korvane
