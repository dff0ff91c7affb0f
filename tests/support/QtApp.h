// The QApplication of a widget test (the offscreen platform under ctest), and a way to let the
// event loop run until something has happened or act on the next modal widget.
#pragma once

#include "Deadline.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>

namespace testsupport {

inline QApplication& App()
{
    static int argc = 1;
    static char name[] = "korvane-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Processes events until done() holds or the time limit passes; done()'s last answer.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit)
{
    App();
    const Deadline deadline(limit);
    while (!done()) {
        if (deadline.Passed()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Processes events for the time given: for a check that nothing more happens, never to wait for
// something to happen.
inline void PumpFor(int milliseconds)
{
    App();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Processes the events that are due now.
inline void Pump()
{
    App();
    QApplication::processEvents();
    QApplication::processEvents();
}

// Runs action on the next modal widget (the next that matches, when matches is given) once it
// shows (within the wait limit). At the limit it says so in the log: a run that waits on a window
// that never became modal then names its cause when the test runner stops it.
inline void WhenModal(std::function<void(QWidget*)> action, std::function<bool(QWidget*)> matches = {})
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [action, matches, poll, deadline = QDeadlineTimer(kWaitLimit)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && (!matches || matches(modal))) {
            action(modal);
        } else if (deadline.hasExpired()) {
            qWarning("No modal window to act on showed within the wait limit");
        } else {
            QTimer::singleShot(10, [poll] { (*poll)(); });
        }
    };
    QTimer::singleShot(0, [poll] { (*poll)(); });
}

}  // namespace testsupport
