// A process that ends by exit() inside its event loop: the exit tasks run, and no window is
// touched, also that of a module loaded after the task was made and kept by an object of static
// storage made after it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace {

// As written, the kit's unload guard of each module destroyed its windows in the exit's handlers,
// under an application that was being torn down: with Qt's X platform gone that crashed.
TEST(ProcessExit, InsideTheEventLoopRunsEachTaskOnceOnAThreadOfItsOwnAndTouchesNoWindow)
{
    FILE* probe = popen(KIT_EXIT_PROBE_FILE, "r");
    ASSERT_NE(probe, nullptr);
    std::string said;
    char chunk[256];
    for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, probe)) > 0;) said.append(chunk, n);
    const int status = pclose(probe);
    EXPECT_EQ(said, "task on a thread of its own\n");
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

}  // namespace
