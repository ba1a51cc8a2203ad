#pragma once
// A port of 127.0.0.1 that nobody listens on: bound and closed again.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane::test {

inline int ClosedPort() {
    const int handle = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t size = sizeof(address);
    getsockname(handle, reinterpret_cast<sockaddr*>(&address), &size);
    close(handle);
    return ntohs(address.sin_port);
}

}  // namespace corvane::test
