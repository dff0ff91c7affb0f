// Saves into a named pipe whose reader leaves, never reads, or reads slowly while the process
// ends. The save runs in a child process, as in a program that ignores SIGPIPE and notes its end
// from the handler of a termination signal (SIGUSR1 here); the end it notes is for good, and
// no later test of this process may see it.
#include "Deadline.h"
#include "PipeReader.h"
#include "TempDir.h"

#include "kit/file_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::PipeReader;

constexpr std::size_t kContent = 4 * PipeReader::kCapacity;

void NoteEnd(int)
{
    kit::NoteProcessEnding();
}

// A FileWriter's save of kContent bytes into path, in a child process: how it ended, said through
// a pipe of its own.
class SaveInChild {
public:
    explicit SaveInChild(const std::string& path)
    {
        if (pipe(report_) != 0) return;
        child_ = fork();
        if (child_ == 0) {
            // The test's reader of the pipe is not the child's: only the report stays open.
            constexpr int kReport = 3;
            dup2(report_[1], kReport);
            close_range(kReport + 1, ~0U, 0);
            signal(SIGPIPE, SIG_IGN);
            signal(SIGUSR1, NoteEnd);
            kit::WriteAll(kReport, Save(path));
            _exit(0);
        }
        close(report_[1]);
    }
    ~SaveInChild()
    {
        if (child_ > 0 && !ended_) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        close(report_[0]);
    }
    SaveInChild(const SaveInChild&) = delete;
    SaveInChild& operator=(const SaveInChild&) = delete;

    void NoteEndInChild() const { kill(child_, SIGUSR1); }

    // What the save said once the child has ended, or that it went on past the wait limit.
    std::string Outcome()
    {
        int status = 0;
        if (!testsupport::WaitFor([&] { return waitpid(child_, &status, WNOHANG) == child_; }))
            return "the save went on";
        ended_ = true;
        if (WIFSIGNALED(status)) return std::string("the child was killed by ") + strsignal(WTERMSIG(status));
        std::string said;
        char chunk[256];
        for (ssize_t n; (n = read(report_[0], chunk, sizeof chunk)) > 0;)
            said.append(chunk, static_cast<std::size_t>(n));
        return said;
    }

private:
    static std::string Save(const std::string& path)
    {
        kit::FileWriter writer;
        if (!writer.Create(path)) return std::string("not opened: ") + std::strerror(errno);
        writer.Pending().assign(kContent, 'x');
        if (writer.Close()) return "saved";
        return std::string("failed: ") + std::strerror(errno);
    }

    int report_[2] = {-1, -1};
    pid_t child_ = -1;
    bool ended_ = false;
};

enum class Reader { LeavesWhenFull, NeverReads, ReadsSlowly };

struct PipeSaveCase {
    const char* label;
    Reader reader;
    bool endNoted;  // whether the child's end is noted once the pipe is full
    const char* outcome;
};

void PrintTo(const PipeSaveCase& c, std::ostream* os)
{
    *os << c.label;
}

class PipeSave : public testing::TestWithParam<PipeSaveCase> {};

// As written, a reader that left killed the program with SIGPIPE unless it ignored it, and a
// reader that never read kept the save waiting in its write past every signal.
TEST_P(PipeSave, EndsAsTheReaderAndTheProcessLetIt)
{
    const PipeSaveCase& c = GetParam();
    testsupport::TempDir dir;
    const std::string path = dir.file("pipe");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    PipeReader reader(path);
    SaveInChild save(path);
    if (c.reader == Reader::LeavesWhenFull) reader.LeaveWhenFull();
    if (c.endNoted) {
        ASSERT_TRUE(reader.WaitUntilFull());
        save.NoteEndInChild();
    }
    // Each page after the pipe's end is noted comes within the time a reader is waited for then.
    if (c.reader == Reader::ReadsSlowly) reader.ReadSlowly(std::chrono::milliseconds(500));
    EXPECT_EQ(save.Outcome(), c.outcome);
    if (c.reader == Reader::ReadsSlowly) {
        const std::string& read = reader.Read();
        EXPECT_TRUE(read == std::string(kContent, 'x')) << read.size() << " bytes came";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Readers, PipeSave,
    testing::Values(PipeSaveCase{"reader_leaves_part_way", Reader::LeavesWhenFull, false, "failed: Broken pipe"},
                    PipeSaveCase{"reader_never_reads_and_the_process_ends", Reader::NeverReads, true,
                                 "failed: Interrupted system call"},
                    PipeSaveCase{"reader_reads_slowly_while_the_process_ends", Reader::ReadsSlowly, true, "saved"}),
    [](const auto& info) { return info.param.label; });

}  // namespace
