#include "app/SingleInstance.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The listening marker this process holds, or -1.
int markerSocket = -1;

// The display session a window would show on; none without a display.
std::string DisplayName()
{
    if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland)
        return std::string("wayland:") + wayland;
    const char* x = std::getenv("DISPLAY");
    return x ? x : "";
}

struct TMarkerAddress {
    sockaddr_un Address{};
    socklen_t Length = 0;
};

TMarkerAddress MarkerAddress()
{
    std::string name = "C3FDDF55BE2351D2C53614B38A0EC60B-" + std::to_string(::geteuid()) + '-' + DisplayName();
    TMarkerAddress marker;
    marker.Address.sun_family = AF_UNIX;
    // A leading zero byte puts the name in the abstract namespace, where no file stands for it.
    name.resize(std::min(name.size(), sizeof marker.Address.sun_path - 1));
    std::memcpy(marker.Address.sun_path + 1, name.data(), name.size());
    marker.Length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return marker;
}

const sockaddr* AsAddress(const TMarkerAddress& marker) { return reinterpret_cast<const sockaddr*>(&marker.Address); }

// Close-on-exec, so that a program started from the window (a browser for the help) never keeps
// the marker alive; non-blocking, so that neither side ever waits on the other.
int NewSocket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0); }

bool PeerIsThisUser(int connection)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::geteuid();
}

// Asks the holder of the marker who it is. Any user may bind any abstract name, so only a holder
// running as this user counts; one that does not answer counts as none.
bool HeldByThisUser(const TMarkerAddress& marker)
{
    const int probe = NewSocket();
    if (probe < 0)
        return false;
    const bool mine = ::connect(probe, AsAddress(marker), marker.Length) == 0 && PeerIsThisUser(probe);
    ::close(probe);
    return mine;
}

} // namespace

bool TakeSingleInstanceMarker()
{
    const TMarkerAddress marker = MarkerAddress();
    const int socket = NewSocket();
    if (socket < 0)
        return true;
    if (::bind(socket, AsAddress(marker), marker.Length) == 0) {
        // Held open until the process ends; listening, so that a second instance can ask.
        if (::listen(socket, 16) == 0)
            markerSocket = socket;
        return true;
    }
    const bool inUse = errno == EADDRINUSE;
    ::close(socket);
    return !inUse || !HeldByThisUser(marker);
}

std::unique_ptr<QSocketNotifier> WatchForSecondInstances(std::function<void()> onSecondInstance)
{
    if (markerSocket < 0)
        return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(markerSocket, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [onSecondInstance = std::move(onSecondInstance)] {
        const int caller = ::accept4(markerSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (caller < 0)
            return;
        // Any user may knock; only this user's second instance brings the window forward.
        const bool mine = PeerIsThisUser(caller);
        ::close(caller);
        if (mine)
            onSecondInstance();
    });
    return notifier;
}
