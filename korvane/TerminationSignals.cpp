#include "TerminationSignals.h"

#include "kit/file_writer.h"
#include "kit/window.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace korvane {
namespace {

// How long a modal dialog that was asked to close gets before it is asked again.
constexpr int kModalRetryMs = 50;

// The handler only writes a byte here; the UI thread reads it. The pipe stays open for the whole
// run, so a signal during the exit never writes into a descriptor that was reused.
int g_signalPipe[2] = {-1, -1};

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnTerminationSignal(int)
{
    kit::NoteProcessEnding();
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

void DrainSignalPipe()
{
    char bytes[64];
    while (read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
    }
}

// A modal dialog runs its own event loop inside the code that opened it, so the frame closes only
// once every modal dialog has ended and that code has gone on. A frame that has gone already is
// ending the program; a signal then ends the event loop.
void CloseProgram(HWND mainFrame)
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
        QTimer::singleShot(kModalRetryMs, [mainFrame] { CloseProgram(mainFrame); });
        return;
    }
    if (!::PostMessage(mainFrame, WM_CLOSE)) QCoreApplication::exit(0);
}

}  // namespace

void IgnoreBrokenPipes()
{
    std::signal(SIGPIPE, SIG_IGN);
}

void CatchTerminationSignals()
{
    if (g_signalPipe[0] >= 0 || pipe2(g_signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kTerminationSignals) sigaction(signal, &action, nullptr);
}

void CloseOnTerminationSignal(kit::CWnd& mainFrame)
{
    if (g_signalPipe[0] < 0) return;
    // The application's, not the frame's: a signal must still be heard once the frame has gone.
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    const HWND frame = mainFrame.GetSafeHwnd();
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [frame] {
        DrainSignalPipe();
        CloseProgram(frame);
    });
}

}  // namespace korvane
