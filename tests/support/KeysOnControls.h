// A key pressed on each control of a modeless window, as a user presses it: the control takes
// the focus, the key goes to the widget that has it, and the events it causes run. A modal
// window that a pressed button brings up (a message box, a file dialog) is answered by the
// caller's ModalAnswers.
#pragma once

#include "QtApp.h"
#include "kit/dialog.h"

#include <QTest>
#include <QWidget>

#include <optional>
#include <vector>

namespace testsupport {

// The controls a user can give the focus to, by tab or by click, in template order.
inline std::vector<UINT> FocusableControls(const kit::CDialog& dialog)
{
    std::vector<UINT> ids;
    for (const kit::CDialog::Control& control : dialog.GetControls()) {
        const QWidget* widget = control.widget.data();
        if (!widget || !widget->isVisible() || !widget->isEnabled()) continue;
        const Qt::FocusPolicy policy = widget->focusPolicy();
        const bool clickable = !widget->testAttribute(Qt::WA_TransparentForMouseEvents);
        if ((policy & Qt::TabFocus) || ((policy & Qt::ClickFocus) && clickable)) ids.push_back(control.item.id);
    }
    return ids;
}

struct KeyRound {
    std::vector<UINT> pressedOn;       // the controls the key was pressed on; 0 the window itself
    std::optional<UINT> windowGoneAt;  // the first of them after which the window was hidden or gone
};

// Presses key on the window with no control focused, then on each focusable control; stops
// at the first press after which the window is no longer shown.
inline KeyRound PressOnEachControl(kit::CDialog& dialog, Qt::Key key)
{
    KeyRound round;
    const HWND handle = dialog.GetSafeHwnd();
    const auto shown = [&] { return ::IsWindow(handle) && dialog.IsWindowVisible(); };
    std::vector<UINT> ids = FocusableControls(dialog);
    ids.insert(ids.begin(), 0);
    for (const UINT id : ids) {
        QWidget* target = id == 0 ? dialog.GetWidget() : dialog.GetDlgItem(static_cast<int>(id));
        target->setFocus();
        QWidget* focused = dialog.GetWidget()->focusWidget();
        QTest::keyClick(id != 0 && focused ? focused : target, key);
        Pump();
        round.pressedOn.push_back(id);
        if (!shown()) {
            round.windowGoneAt = id;
            break;
        }
    }
    return round;
}

}  // namespace testsupport
