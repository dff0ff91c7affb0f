// korvane's run with its main window closed through the close box a moment after start-up: for
// the tests, run from a temporary program folder.
#include "KorvaneApp.h"
#include "MainFrame.h"

#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv)
{
    return RunKorvane(argc, argv, [](CKorvaneApp& app) {
        QTimer::singleShot(300, [&app] { app.GetMainFrame()->GetMainWindow()->close(); });
    });
}
