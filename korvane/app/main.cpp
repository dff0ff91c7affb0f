// The program: the application-wide object lives from before start-up until after the exit
// sequence, which frees the plug-ins and the host before it writes the settings.
#include "CANGlobal.h"
#include "KorvaneApp.h"
#include "Resources.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    LoadKorvaneResources();
    CCANGlobal global;
    CKorvaneApp app(global);
    if (!app.InitInstance()) return app.ExitInstance();
    QApplication::exec();
    return app.ExitInstance();
}
