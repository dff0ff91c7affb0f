// What a program still does when its process ends by exit() under a living Qt application: Qt's X
// platform calls exit(1) from inside the event loop when the display goes away (the X server ends,
// a remote session drops). No widget may be touched then, and no module's static objects may go
// while its threads run, so the process ends in the first of its exit handlers: that runs every
// ExitTask alive at the moment, once, on a thread of its own, and then, as long as a Qt
// application still lives, ends the process with exit's status and without the other handlers.
// Before the tasks it notes that the process is ending (NoteProcessEnding), so that no task waits
// for ever on a pipe that takes nothing.
//
// The kit puts that handler after everything each module loads with it and after everything made
// before each task, so that it comes before their exit handlers: a static object that is made
// after the newest task and module and touches windows as it goes must be made before a task.
#pragma once

#include <functional>

namespace kit {

class ExitTask {
public:
    // task must not make or end an ExitTask.
    explicit ExitTask(std::function<void()> task);
    ~ExitTask();
    ExitTask(const ExitTask&) = delete;
    ExitTask& operator=(const ExitTask&) = delete;

private:
    std::function<void()> m_task;
};

// Registers the exit handler again, after everything registered so far. For the kit's modules.
void WatchProcessExit();

}  // namespace kit
