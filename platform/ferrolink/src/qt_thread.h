// The thread with a Qt event loop on which the Qt SerialBus devices live. Callers hand it work
// and wait for the result, so that the VCI_ calls stay synchronous. Work passes through a
// queue of our own, woken through an eventfd, so that every hand-over between threads goes
// through std::mutex. Qt delivers events, our wake-up included, only while an application
// object exists: when the process has none (a caller that is no Qt program), the thread makes
// one of its own. There is one such thread per process, started at first use, because the
// plug-ins keep process-wide objects on it (the virtualcan plug-in its bus server). It stops
// once, whichever comes first:
// - when the program's application object is being destroyed (a Qt post routine, run while
//   events are still delivered);
// - at exit, before the plug-ins' process-wide objects are destroyed: StopBeforeExit registers
//   the stop with atexit, and whoever creates plug-in objects calls it afterwards, so that the
//   stop runs before the destructors those objects registered.
// The stop runs the work handed over before it, ends the loop and deletes the objects left
// under Owner(). Afterwards the thread runs no more work.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

class QEventLoop;
class QObject;

namespace ferrolink {

class QtThread {
public:
    static QtThread& Instance();

    // Runs work on the Qt thread and returns its result; once the thread is stopping at exit,
    // runs nothing and returns a value-initialised result. Never call it from the Qt thread.
    template <typename Work>
    auto Run(Work&& work) -> std::invoke_result_t<Work>
    {
        using Result = std::invoke_result_t<Work>;
        if constexpr (std::is_void_v<Result>) {
            RunBlocking([&] { work(); });
        } else {
            std::optional<Result> result;
            RunBlocking([&] { result.emplace(work()); });
            return result ? std::move(*result) : Result{};
        }
    }

    static void StopBeforeExit();

    // On the Qt thread: the parent for plug-in objects that the stop deletes if nobody did.
    QObject* Owner() const { return owner_; }

private:
    struct Job {
        const std::function<void()>* work;
        bool finished = false;  // guarded by mutex_
    };

    QtThread();
    void Loop(std::promise<void>& ready);
    void RunBlocking(const std::function<void()>& work);
    void RunPending();  // on the Qt thread
    void Wake();
    static void Stop();

    int wakeFd_ = -1;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::deque<Job*> pending_;  // guarded by mutex_
    bool stopped_ = false;      // guarded by mutex_
    QObject* owner_ = nullptr;    // Qt thread only
    QEventLoop* loop_ = nullptr;  // Qt thread only
    std::thread thread_;
};

}  // namespace ferrolink
