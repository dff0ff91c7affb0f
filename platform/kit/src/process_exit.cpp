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

// The tasks run on a thread of their own: exit() has destroyed the thread-local objects of the
// thread that called it before it called this.
void OnProcessExit(int status, void*)
{
    Tasks& tasks = TheTasks();
    std::lock_guard guard(tasks.lock);
    if (tasks.exiting || tasks.alive.empty()) return;
    tasks.exiting = true;
    NoteProcessEnding();
    std::thread([&tasks] {
        for (const std::function<void()>* task : tasks.alive) (*task)();
    }).join();
    if (!QCoreApplication::instance()) return;
    std::fflush(nullptr);
    ::_exit(status);
}

// Goes with its thread, first of all at an exit() on it: the handler registered then is the
// newest, and runs before every other. A thread that ends otherwise leaves a handler that finds
// the tasks gone or runs them at the exit in its turn.
struct ExitWatch {
    ~ExitWatch() { ::on_exit(OnProcessExit, nullptr); }
};

}  // namespace

ExitTask::ExitTask(std::function<void()> task) : m_task(std::move(task))
{
    thread_local const ExitWatch watch;
    Tasks& tasks = TheTasks();
    std::lock_guard guard(tasks.lock);
    tasks.alive.push_back(&m_task);
}

ExitTask::~ExitTask()
{
    Tasks& tasks = TheTasks();
    std::lock_guard guard(tasks.lock);
    std::erase(tasks.alive, &m_task);
}

}  // namespace kit
