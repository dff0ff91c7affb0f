// The QApplication of a widget test (the offscreen platform under ctest), and a way to let the
// event loop run until something has happened.
#pragma once

#include <QApplication>
#include <QElapsedTimer>

#include <functional>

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
inline bool PumpUntil(const std::function<bool()>& done, int limitMs = 10000)
{
    App();
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Processes the events that are due now.
inline void Pump()
{
    App();
    QApplication::processEvents();
    QApplication::processEvents();
}

}  // namespace testsupport
