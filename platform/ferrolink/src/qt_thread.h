// The thread with a Qt event loop on which the Qt SerialBus devices live. Callers hand it work
// and wait for the result, so that the VCI_ calls stay synchronous. Work passes through a
// queue of our own, woken through an eventfd, so that every hand-over between threads goes
// through std::mutex. Qt's event loops need an application object: when the process has none
// (a caller that is no Qt program), the thread makes one of its own. There is one such thread
// per process, started at first use and running until the process exits, because the
// plug-ins keep process-wide objects on it (the virtualcan plug-in its bus server). It must
// stop before those objects are destroyed at exit: StopBeforeExit registers the stop with
// atexit, and whoever creates plug-in objects calls it afterwards, so that the stop runs
// before the destructors those objects registered.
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
    QEventLoop* loop_ = nullptr;  // Qt thread only
    std::thread thread_;
};

}  // namespace ferrolink
