// The worker thread of a tool window (the file sender's send thread, the error display's poll
// thread): it goes on while its running flag is set and pauses between its rounds in a way that
// a stop cuts short. The window's thread starts and stops it; the worker may end its own run by
// clearing the flag. At most one thread at a time.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

class CWorkerThread {
public:
    // Stops the thread as Stop does.
    ~CWorkerThread();

    // Sets the running flag and runs body on a new thread; the one before must be stopped.
    template <class Body>
    void Start(Body body)
    {
        m_running = true;
        m_thread = std::thread(std::move(body));
    }
    bool IsRunning() const { return m_running; }
    // Clears the running flag without waiting: the thread ends after its round. Any thread.
    void AskToStop() { m_running = false; }
    // Clears the running flag, wakes the thread from its pause and waits until it has ended.
    // Never on the worker itself.
    void Stop();
    // The worker's pause: period, ended at once when the thread is stopped.
    void Pause(std::chrono::milliseconds period);

private:
    std::atomic<bool> m_running{false};
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    std::thread m_thread;
};
