// The QApplication of a widget test (the offscreen platform under ctest) with the user's settings
// in a temporary folder, and a way to let the event loop run until something has happened or act
// on the next modal widget.
#pragma once

#include "Deadline.h"
#include "TempDir.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSettings>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

namespace testsupport {

// Points the user's settings at folder, or without one at a folder of the process's own that is
// removed as the process ends: no test writes into the home folder. Both the program's own
// settings (XDG_CONFIG_HOME, read at each use) and Qt's (a file dialog's last folder) move. Qt
// reads XDG_CONFIG_HOME once, at the first use of its settings, and would otherwise go on writing
// into that folder after the test that made it has removed it.
inline void UseSettingsFolder(std::filesystem::path folder = {})
{
    static const TempDir own;
    if (folder.empty()) folder = own.path();
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder.string()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(folder.string()));
}

inline QApplication& App()
{
    static int argc = 1;
    static char name[] = "korvane-test";
    static char* argv[] = {name, nullptr};
    // A probe pumps the program's own application; a second one would take its place, and the
    // program's quit would then find no event loop running.
    static QApplication* app = qApp ? qApp : (UseSettingsFolder(), new QApplication(argc, argv));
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
    // The timers hold the poll and it holds itself only weakly: it goes once it has acted.
    *poll = [action, matches, self = std::weak_ptr(poll), deadline = QDeadlineTimer(kWaitLimit)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && (!matches || matches(modal))) {
            action(modal);
        } else if (deadline.hasExpired()) {
            qWarning("No modal window to act on showed within the wait limit");
        } else {
            QTimer::singleShot(10, [poll = self.lock()] { (*poll)(); });
        }
    };
    QTimer::singleShot(0, [poll] { (*poll)(); });
}

}  // namespace testsupport
