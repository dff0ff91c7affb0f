// korvane's run with the About box open when SIGTERM comes: the signal must close the box and
// then the program, as the close boxes would.
#include "KorvaneApp.h"

#include <QApplication>
#include <QTimer>

#include <csignal>

namespace {

void RaiseOnceModal()
{
    if (QApplication::activeModalWidget()) {
        raise(SIGTERM);
        return;
    }
    QTimer::singleShot(10, RaiseOnceModal);
}

}  // namespace

int main(int argc, char** argv)
{
    return RunKorvane(argc, argv, [](CKorvaneApp& app) {
        QTimer::singleShot(0, RaiseOnceModal);
        QTimer::singleShot(0, [&app] { app.OnAppAbout(); });
    });
}
