/*
 * Runs one Qt event loop on its own thread and executes handed-over jobs there. RunBlocking queues
 * a pointer to a Job on its own stack, writes the eventfd and waits on finished_. RunPending,
 * triggered by the socket notifier, runs the job and marks it finished under mutex_. Stop marks
 * the thread stopped, wakes it once more and joins it; RunPending quits the loop only once the
 * queue is empty.
 */
#include "qt_thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace ferrolink {
namespace {

// Kept at namespace scope because QCoreApplication keeps references to argc and argv for its whole
// life.
int applicationArgc = 1;
char applicationName[] = "ferrolink";
char* applicationArgv[] = {applicationName, nullptr};

}  // namespace

QtThread& QtThread::Instance()
{
    // Never deleted, so no destructor runs at exit; only Stop ends the thread.
    static QtThread* const thread = new QtThread;  // never ends, see the header
    return *thread;
}

QtThread::QtThread() : wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    std::promise<void> ready;
    std::future<void> started = ready.get_future();
    // The constructor blocks until Loop has set owner_, loop_ and the notifier, so the first Run
    // finds them ready; ready need live only until then.
    thread_ = std::thread([this, &ready] { Loop(ready); });
    started.wait();
}

void QtThread::StopBeforeExit() { std::atexit(&QtThread::Stop); }

void QtThread::Stop()
{
    QtThread& qt = Instance();
    {
        std::lock_guard lock(qt.mutex_);
        // A second stop, from the post routine and atexit both, returns here instead of joining
        // twice.
        if (qt.stopped_) return;
        qt.stopped_ = true;
    }
    qRemovePostRoutine(&QtThread::Stop);  // when the library is unloaded, the application outlives it
    qt.Wake();
    qt.thread_.join();
}

void QtThread::Wake()
{
    const uint64_t one = 1;
    // Writing 1 adds to the eventfd counter, so several wake-ups before one read produce a single
    // notification.
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
}

void QtThread::Loop(std::promise<void>& ready)
{
    std::unique_ptr<QCoreApplication> application;
    if (QCoreApplication::instance()) {
        qAddPostRoutine(&QtThread::Stop);  // while the program's application object still delivers our wake-up
    } else {
        application = std::make_unique<QCoreApplication>(applicationArgc, applicationArgv);
    }
    QObject owner;
    owner_ = &owner;
    QEventLoop loop;
    loop_ = &loop;
    QSocketNotifier wake(wakeFd_, QSocketNotifier::Read);
    QObject::connect(&wake, &QSocketNotifier::activated, [this] { RunPending(); });
    ready.set_value();
    loop.exec();
    // Connections of objects still under owner are cut before owner's destructor deletes them, so
    // no handler runs during teardown.
    for (QObject* object : owner.children()) QObject::disconnect(object, nullptr, nullptr, nullptr);
}

void QtThread::RunBlocking(const std::function<void()>& work)
{
    Job job{&work};
    {
        std::lock_guard lock(mutex_);
        // After the stop, work is dropped and Run returns a value-initialised result.
        if (stopped_) return;
        pending_.push_back(&job);
    }
    Wake();
    std::unique_lock lock(mutex_);
    // job lives on this stack, so the wait must not end before RunPending is done with it;
    // finished is set under mutex_ for that reason.
    finished_.wait(lock, [&] { return job.finished; });
}

void QtThread::RunPending()
{
    uint64_t wakeUps = 0;
    // Drains the counter so the notifier does not fire again for wake-ups already served.
    [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &wakeUps, sizeof wakeUps);
    for (;;) {
        Job* job = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty()) {
                if (stopped_) loop_->quit();  // every job taken before the stop has run
                return;
            }
            job = pending_.front();
            pending_.pop_front();
        }
        (*job->work)();
        {
            std::lock_guard lock(mutex_);
            job->finished = true;
        }
        finished_.notify_all();
    }
}

}  // namespace ferrolink
