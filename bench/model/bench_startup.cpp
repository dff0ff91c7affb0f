// Start-up's reading of the settings, as the program does it when it builds its application-wide
// object: the device registry of a 100 000-device cfg.ini (of which it registers the first
// lines), korvane.ini and the language list.
// The files are dated an hour ago, just now and a day ahead (a clock set back, a file copied
// from another machine): the time must not depend on the date.
#include "CANGlobal.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <memory>
#include <string>

namespace {

constexpr int kDevices = 100000;

std::string Registry()
{
    std::string text = "[DEVICEINFO]\r\nCOUNT=" + std::to_string(kDevices) + "\r\n";
    for (int i = 1; i <= kDevices; ++i)
        text += std::to_string(i) + "=Device " + std::to_string(i) + "|4|2|device" + std::to_string(i) + ".so\r\n";
    return text;
}

void Date(const std::string& path, timespec at)
{
    const timespec times[2] = {at, at};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The program folder with korvane.ini as the program writes it at exit.
class ProgramFolder {
public:
    ProgramFolder()
    {
        folder_.write("language/config.ini", "[LANGUAGES]\r\nCount=2\r\n0=4|2|zh_CN.UTF-8|Chinese.xml|Chinese\r\n"
                                             "1=9|1|en_US.UTF-8|English.xml|English\r\n[LAST]\r\nSel=0\r\n");
        CCANGlobal(Path()).SaveSettings();
        folder_.write("cfg.ini", Registry());
    }

    std::string Path() const { return folder_.path().string() + "/"; }

    // Dates the registry and korvane.ini offset seconds from now, each start to another
    // nanosecond, so that every start reads the files as a new process does.
    void DateFiles(time_t offset)
    {
        const timespec at{std::time(nullptr) + offset, ++starts_};
        Date(Path() + "cfg.ini", at);
        Date(Path() + "korvane.ini", at);
    }

private:
    testsupport::TempDir folder_;
    long starts_ = 0;
};

void BM_StartUpReadsTheSettings(benchmark::State& state)
{
    ProgramFolder program;
    const time_t offset = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        program.DateFiles(offset);
        state.ResumeTiming();
        auto global = std::make_unique<CCANGlobal>(program.Path());
        state.PauseTiming();
        // The program registers the first lines of a registry this long.
        if (global->GetDeviceCount() != CCANGlobal::kMaxRegistryLines) {
            state.SkipWithError("a device is missing");
            return;
        }
        // Its exit writes korvane.ini again; the next start dates it anew.
        global.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpReadsTheSettings)
    ->ArgName("dated_seconds_from_now")
    ->Arg(-3600)
    ->Arg(0)
    ->Arg(86400)
    ->Unit(benchmark::kMillisecond);

}  // namespace
