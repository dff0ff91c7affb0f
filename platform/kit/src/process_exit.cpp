#include "kit/process_exit.h"

#include "kit/file_writer.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace kit {
namespace {

struct Tasks {
    std::mutex lock;
    std::vector<const std::function<void()>*> alive;
    bool exiting = false;
};

// Never destroyed: tasks end during the exit of a process that did not end in its handler.
Tasks& TheTasks()
{
    static auto* tasks = new Tasks;
    return *tasks;
}

// The first call of the process's exit does the work; the handler's other registrations find it
// done. The tasks run on a thread of their own: exit() has destroyed the thread-local objects of
// the thread that called it before any handler runs.
void OnProcessExit(int status, void*)
{
    Tasks& tasks = TheTasks();
    std::lock_guard guard(tasks.lock);
    if (tasks.exiting) return;
    tasks.exiting = true;
    if (tasks.alive.empty()) return;
    NoteProcessEnding();
    std::thread([&tasks] {
        for (const std::function<void()>* task : tasks.alive) (*task)();
    }).join();
    if (!QCoreApplication::instance()) return;
    std::fflush(nullptr);
    ::_exit(status);
}

}  // namespace

void WatchProcessExit()
{
    ::on_exit(OnProcessExit, nullptr);
}

ExitTask::ExitTask(std::function<void()> task) : m_task(std::move(task))
{
    {
        Tasks& tasks = TheTasks();
        std::lock_guard guard(tasks.lock);
        tasks.alive.push_back(&m_task);
    }
    WatchProcessExit();
}

ExitTask::~ExitTask()
{
    Tasks& tasks = TheTasks();
    std::lock_guard guard(tasks.lock);
    std::erase(tasks.alive, &m_task);
}

}  // namespace kit
