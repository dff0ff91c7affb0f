// The thread with a Qt event loop on which the Qt SerialBus devices live. Callers hand it work
// and wait for the result, so that the VCI_ calls stay synchronous. Qt's event loops need an
// application object: when the process has none (a caller that is no Qt program), the thread
// makes one of its own. There is one such thread per process, started at first use and
// running until the process ends, because the plug-ins keep process-wide objects on it (the
// virtualcan plug-in its bus server).
#pragma once

#include <QObject>

#include <future>
#include <optional>
#include <type_traits>

namespace ferrolink {

class QtThread {
public:
    static QtThread& Instance();

    // Runs work on the Qt thread and returns its result. Never call it from the Qt thread.
    template <typename Work>
    auto Run(Work&& work) -> std::invoke_result_t<Work>
    {
        using Result = std::invoke_result_t<Work>;
        if constexpr (std::is_void_v<Result>) {
            RunBlocking([&] { work(); });
        } else {
            std::optional<Result> result;
            RunBlocking([&] { result.emplace(work()); });
            return std::move(*result);
        }
    }

private:
    template <typename Work>
    void RunBlocking(Work&& work)
    {
        QMetaObject::invokeMethod(context_, std::forward<Work>(work), Qt::BlockingQueuedConnection);
    }

    QtThread();
    void Loop(std::promise<void>& ready);

    QObject* context_ = nullptr;  // lives on the thread

};

}  // namespace ferrolink
