// Clicks as a user does: through the window system, where a window blocked by a modal one gets
// no input. (QTest's widget overload hands a click straight to the widget, blocked or not.)
#pragma once

#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace testsupport {

// Clicks widget at the point at (its centre when at is null).
inline void ClickThroughTheWindowSystem(QWidget* widget, QPoint at = {})
{
    QWindow* window = widget->window()->windowHandle();
    ASSERT_NE(window, nullptr) << "the widget's window is not shown";
    if (at.isNull()) at = widget->rect().center();
    QTest::mouseClick(window, Qt::LeftButton, {}, window->mapFromGlobal(widget->mapToGlobal(at)));
}

}  // namespace testsupport
