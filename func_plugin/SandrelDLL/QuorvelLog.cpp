/*
 * Appends timestamped lines to dbcLog.log. One instance per process lives in the executable's
 * folder. Write takes a mutex, so lines from different threads never interleave, and it flushes
 * each line as it writes it.
 */
#include "QuorvelLog.h"

#include "ProgramFolder.h"
#include "kit/codec.h"

#include <ctime>
#include <filesystem>

namespace {

constexpr char kLogName[] = "dbcLog.log";

}  // namespace

CQuorvelLog& CQuorvelLog::GetInstance()
{
    static CQuorvelLog instance(ExecutableFolder());
    return instance;
}

CQuorvelLog::CQuorvelLog(const std::string& folder)
{
    // An empty folder leaves the log closed, so every Write returns at once.
    if (folder.empty()) return;
    // Append mode creates a missing file, keeps what it holds and writes at its end.
    file_ = std::fopen((std::filesystem::path(folder) / kLogName).c_str(), "ab+");
    open_ = file_ != nullptr;
}

CQuorvelLog::~CQuorvelLog()
{
    if (file_) std::fclose(file_);
}

void CQuorvelLog::Write(std::string_view text)
{
    if (!open_) return;
    std::lock_guard<std::mutex> guard(lock_);
    char stamp[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    size_t stampLength = 0;
    // If localtime_r fails, stampLength stays 0 and the line is written without a time.
    if (localtime_r(&now, &local)) stampLength = std::strftime(stamp, sizeof(stamp), "%Y-%m-%d  %H:%M:%S >> ", &local);
    std::string line(stamp, stampLength);
    line += kit::Utf8ToGbk(text);
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
}
