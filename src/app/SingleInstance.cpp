#include "app/SingleInstance.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

bool TakeSingleInstanceMarker()
{
    static constexpr char name[] = "C3FDDF55BE2351D2C53614B38A0EC60B";
    // Close-on-exec, so that a program started from the window (a browser for the help) never
    // keeps the marker alive.
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return true;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A leading zero byte puts the name in the abstract namespace, where no file stands for it.
    std::memcpy(address.sun_path + 1, name, sizeof name - 1);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + sizeof name - 1);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), length) == 0)
        return true; // held open until the process ends
    const bool held = errno == EADDRINUSE;
    ::close(socket);
    return !held;
}
