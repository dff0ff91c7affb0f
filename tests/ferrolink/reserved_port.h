// A TCP port on 127.0.0.1 that stays this process's for its lifetime, for Qt's virtualcan
// plug-in: a socket bound to the port, never listening, keeps other programs from being given
// it, while the plug-in's bus server, which binds with SO_REUSEADDR, can still listen on it. A
// port that was only free for a moment could meanwhile become another process's bus.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

namespace ferrolink::testing {

inline uint16_t ReservedPort()
{
    static const uint16_t port = [] {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int reuse = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);  // fd stays open
    }();
    return port;
}

}  // namespace ferrolink::testing
