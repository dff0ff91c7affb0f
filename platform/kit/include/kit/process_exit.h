// What a program still does when its process ends by exit() under a living Qt application: Qt's X
// platform calls exit(1) from inside the event loop when the display goes away (the X server ends,
// a remote session drops). No widget may be touched then, and no module's static objects may go
// while its threads run, so the process ends before any of them: the tasks alive at the moment run
// once, on a thread of their own, and then, as long as a Qt application still lives, the process
// ends with exit's status without running its other exit handlers. Before the tasks it is noted
// that the process is ending (NoteProcessEnding), so that no task waits for ever on a pipe that
// takes nothing.
//
// That comes first at an exit() on a thread that has made a task (the UI thread): exit() destroys
// that thread's thread-local objects before it runs any exit handler or destroys any object of
// static storage, and the kit's handler is registered from there, as the newest.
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

}  // namespace kit
