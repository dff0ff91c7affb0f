#include "qt_thread.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <memory>
#include <thread>

namespace ferrolink {
namespace {

int applicationArgc = 1;
char applicationName[] = "ferrolink";
char* applicationArgv[] = {applicationName, nullptr};

}  // namespace

QtThread& QtThread::Instance()
{
    static QtThread* const thread = new QtThread;  // never ends, see the header
    return *thread;
}

QtThread::QtThread()
{
    std::promise<void> ready;
    std::future<void> started = ready.get_future();
    std::thread([this, &ready] { Loop(ready); }).detach();
    started.wait();
}

void QtThread::Loop(std::promise<void>& ready)
{
    std::unique_ptr<QCoreApplication> application;
    if (!QCoreApplication::instance()) {
        application = std::make_unique<QCoreApplication>(applicationArgc, applicationArgv);
    }
    QEventLoop loop;
    QObject context;
    context_ = &context;
    ready.set_value();
    loop.exec();
}

}  // namespace ferrolink
