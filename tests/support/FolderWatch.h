// The names created in one folder since the watch was made, from the system's notices (inotify):
// a file created and removed again meanwhile is among them, which a listing afterwards cannot
// show. The system queues a notice as the file is made, so reading them needs no waiting.
// Files created in the folder's subfolders are not watched.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace testsupport {

class FolderWatch {
public:
    // Throws when the system does not watch the folder, so that a test cannot pass unwatched.
    explicit FolderWatch(const std::filesystem::path& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_ONLYDIR) >= 0) return;
        const int error = errno;
        if (fd_ >= 0) close(fd_);
        throw std::system_error(error, std::generic_category(), "watching " + folder.string());
    }
    ~FolderWatch() { close(fd_); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Files and folders, in the order they were created; throws when notices were lost.
    std::vector<std::string> created()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t length = read(fd_, buffer, sizeof buffer);
            if (length < 0 && errno == EINTR) continue;
            if (length < 0 && errno == EAGAIN) return created_;
            if (length < 0) throw std::system_error(errno, std::generic_category(), "reading the watch");
            for (const char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->mask & IN_Q_OVERFLOW)
                    throw std::system_error(EOVERFLOW, std::generic_category(), "notices lost");
                if (event->mask & IN_CREATE) created_.emplace_back(event->name);
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

private:
    int fd_;
    std::vector<std::string> created_;
};

}  // namespace testsupport
