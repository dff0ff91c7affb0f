// A kit program that ends by exit() inside its event loop, as Qt's X platform ends one whose
// display went away. It makes an exit task, then loads module_a.so and makes a window there, as a
// tool opened later does, keeps it in an object of static storage made after the task that
// destroys it as it goes, as a host keeping its tools does, and exits with status 3 from its event
// loop. It writes what its task saw when it ran, and "window destroyed" should the module's window
// go.
#include "kit/process_exit.h"
#include "kit/window.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const std::thread::id exiting = std::this_thread::get_id();
    const kit::ExitTask task([exiting] {
        std::puts(std::this_thread::get_id() == exiting ? "task on the exiting thread" : "task on a thread of its own");
    });
    void* module = dlopen(KIT_TEST_MODULE_DIR "/module_a.so", RTLD_NOW | RTLD_LOCAL);
    auto* createWindow = module ? reinterpret_cast<HWND (*)()>(dlsym(module, "Module_CreateWindow")) : nullptr;
    const HWND handle = createWindow ? createWindow() : nullptr;
    kit::CWnd* window = kit::CWnd::FromHandle(handle);
    if (!window) return 2;
    QObject::connect(window->GetWidget(), &QObject::destroyed, [] { std::puts("window destroyed"); });
    struct WindowKeeper {
        HWND handle;
        ~WindowKeeper()
        {
            if (kit::CWnd* kept = kit::CWnd::FromHandle(handle)) kept->DestroyWindow();
        }
    };
    static const WindowKeeper keeper{handle};
    QTimer::singleShot(0, [] { std::exit(3); });
    return QApplication::exec();
}
