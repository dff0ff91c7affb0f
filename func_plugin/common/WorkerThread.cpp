/*
 * Stops the worker by clearing its flag under the wait mutex and waking it, so that a pause ends
 * at once.
 */
#include "WorkerThread.h"

CWorkerThread::~CWorkerThread()
{
    Stop();
}

void CWorkerThread::Stop()
{
    {
        // Clearing under the lock means a worker between its predicate check and its sleep cannot
        // miss the stop.
        std::lock_guard lock(m_wakeLock);
        m_running = false;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void CWorkerThread::Pause(std::chrono::milliseconds period)
{
    std::unique_lock lock(m_wakeLock);
    m_wake.wait_for(lock, period, [this] { return !m_running; });
}
