// The toolbars of the main frame and the channel frames: the buttons of a toolbar resource with
// their icons, captions and tooltips from the string table ("description\ncaption"), the
// controls a frame makes itself for some ids (drop-downs, combo boxes, labels), and the update
// pass that enables and checks the buttons from the owner window whenever the UI thread idles.
#pragma once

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

class CCommandBar {
public:
    CCommandBar() = default;
    // The bar's widget may outlive the object (a window destroyed from inside one of its own
    // handlers is deleted later): the update pass stops here.
    ~CCommandBar();
    CCommandBar(const CCommandBar&) = delete;
    CCommandBar& operator=(const CCommandBar&) = delete;

    // Builds toolbar resource id titled title on frame's top dock area; commands go to owner.
    // FALSE when the resource does not exist.
    BOOL Load(UINT id, const std::string& title, kit::CWnd* owner, QMainWindow* frame, int iconSize,
              const ControlFactory& factory);
    QToolBar* GetToolBar() const { return m_toolBar; }
    // The button of a command id; nullptr when the bar has none.
    QAction* FindAction(UINT id) const;
    // Captions and tooltips anew from the string table (after a language switch).
    void Relabel();
    void UpdateCommands();

private:
    QPointer<QToolBar> m_toolBar;
    kit::CWnd* m_owner = nullptr;
    QMetaObject::Connection m_updatePass;
};

// A drop-down button whose caption is the title of the first popup of menu id (through the
// installed resource manager) and whose menu is that popup; its commands go to owner.
// nullptr when the menu does not exist.
QToolButton* CreateMenuDropDown(UINT id, kit::CWnd* owner, QWidget* parent);

// The caption a drop-down of menu id shows: the title of the menu's first popup.
std::string DropDownCaption(UINT id);

}  // namespace korvane
