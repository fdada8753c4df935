#include "app/SingleInstance.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

// The listening marker this process holds, or -1.
int markerSocket = -1;

struct TMarkerAddress {
    sockaddr_un Address{};
    socklen_t Length = 0;
};

TMarkerAddress MarkerAddress()
{
    std::string name = "C3FDDF55BE2351D2C53614B38A0EC60B-" + std::to_string(::geteuid()) + '-'
                       + MarkerDisplayName(std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"));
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

// What a knock found: the marker's holder is this user's running window program, or it is going
// (it let the marker go, or ended, before it answered), or nobody listens under the name (a holder
// that let it go a moment ago, or another user's name never listened on), or the holder is
// nobody this user need mind.
enum class THolder { Running, Going, NobodyListens, Nobody };

// How long a knocking instance waits for the holder's answer: a window busy for a moment still
// counts as running.
constexpr int HolderAnswerMs = 3000;

// Asks the holder of the marker who it is and hands this user's holder the activation token. Any
// user may bind any abstract name, so only a holder running as this user counts.
THolder Knock(const TMarkerAddress& marker)
{
    const int probe = NewSocket();
    if (probe < 0)
        return THolder::Nobody;
    if (::connect(probe, AsAddress(marker), marker.Length) != 0) {
        const bool refused = errno == ECONNREFUSED;
        ::close(probe);
        return refused ? THolder::NobodyListens : THolder::Nobody;
    }
    if (!PeerIsThisUser(probe)) {
        ::close(probe);
        return THolder::Nobody;
    }
    const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
    // A token is a few dozen bytes: the socket's buffer takes it at once. Lost, it only costs the
    // bringing forward on Wayland.
    if (token && *token)
        static_cast<void>(::send(probe, token, std::strlen(token), MSG_NOSIGNAL));
    ::shutdown(probe, SHUT_WR);
    // A running holder answers with one byte; one that is shutting down has let the marker go and
    // the connection ends unanswered.
    pollfd ready{probe, POLLIN, 0};
    char answer = 0;
    THolder holder = THolder::Running;
    if (::poll(&ready, 1, HolderAnswerMs) > 0 && ::recv(probe, &answer, 1, MSG_DONTWAIT) != 1)
        holder = THolder::Going;
    ::close(probe);
    return holder;
}

// What a knocking instance sent before it closed: its activation token. It writes at once, so the
// wait is short; a peer that never writes nor closes costs at most that wait.
std::string ReadToken(int caller)
{
    std::string token;
    char buffer[512];
    pollfd ready{caller, POLLIN, 0};
    while (token.size() < 4096 && ::poll(&ready, 1, 500) > 0) {
        const ssize_t got = ::read(caller, buffer, sizeof buffer);
        if (got <= 0)
            break;
        token.append(buffer, static_cast<std::size_t>(got));
    }
    return token;
}

} // namespace

bool TakeSingleInstanceMarker()
{
    const TMarkerAddress marker = MarkerAddress();
    // A holder that is going lets the marker go before it writes its settings; a start in that
    // moment takes the marker once it is free.
    const QDeadlineTimer deadline(5000);
    bool nobodyListenedBefore = false;
    for (;;) {
        const int socket = NewSocket();
        if (socket < 0)
            return true;
        if (::bind(socket, AsAddress(marker), marker.Length) == 0) {
            // Held open until the window ends; listening, so that a second instance can ask.
            if (::listen(socket, 16) == 0)
                markerSocket = socket;
            else
                ::close(socket);
            return true;
        }
        const bool inUse = errno == EADDRINUSE;
        ::close(socket);
        if (!inUse)
            return true;
        const THolder holder = Knock(marker);
        if (holder == THolder::Running)
            return false;
        // Nobody listening twice with the name still bound: not a holder that let it go.
        if (holder == THolder::Nobody || deadline.hasExpired()
            || (holder == THolder::NobodyListens && std::exchange(nobodyListenedBefore, true)))
            return true;
        ::usleep(50 * 1000);
    }
}

void ReleaseSingleInstanceMarker()
{
    if (markerSocket < 0)
        return;
    ::close(markerSocket);
    markerSocket = -1;
}

std::string MarkerDisplayName(const char* waylandDisplay, const char* xDisplay)
{
    if (waylandDisplay && *waylandDisplay)
        return std::string("wayland:") + waylandDisplay;
    std::string display = xDisplay ? xDisplay : "";
    // "host:display.screen": the screen is part of one display.
    const std::size_t colon = display.rfind(':');
    if (const std::size_t dot = display.find('.', colon == std::string::npos ? 0 : colon);
        colon != std::string::npos && dot != std::string::npos)
        display.resize(dot);
    return display;
}

std::unique_ptr<QSocketNotifier>
WatchForSecondInstances(std::function<bool(const std::string& activationToken)> onSecondInstance)
{
    if (markerSocket < 0)
        return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(markerSocket, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [onSecondInstance = std::move(onSecondInstance)] {
        const int caller = ::accept4(markerSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (caller < 0)
            return;
        // Any user may knock; only this user's second instance brings the window forward.
        if (!PeerIsThisUser(caller)) {
            ::close(caller);
            return;
        }
        // The answer tells the caller that a window is up and takes its place; without it, the
        // caller waits for the marker to come free.
        if (onSecondInstance(ReadToken(caller)))
            static_cast<void>(::send(caller, "1", 1, MSG_NOSIGNAL));
        ::close(caller);
    });
    return notifier;
}
