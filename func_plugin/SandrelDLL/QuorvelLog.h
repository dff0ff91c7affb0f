// The parse-error log dbcLog.log: one line per event, appended, never truncated.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

class CQuorvelLog {
public:
    // The process's log, in the folder of the running program's executable.
    static CQuorvelLog& GetInstance();

    // A log in folder; the process's own log uses the executable's folder.
    explicit CQuorvelLog(const std::string& folder);
    virtual ~CQuorvelLog();
    CQuorvelLog(const CQuorvelLog&) = delete;
    CQuorvelLog& operator=(const CQuorvelLog&) = delete;

    // Appends the local time, text (UTF-8, written in code page 936) and CR LF.
    void Write(std::string_view text);

private:
    std::mutex lock_;
    FILE* file_ = nullptr;
    bool open_ = false;
};
