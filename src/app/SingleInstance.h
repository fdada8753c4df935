#pragma once

#include <QSocketNotifier>

#include <functional>
#include <memory>

// The marker of the one window program per user and display session: an abstract Unix socket
// named "C3FDDF55BE2351D2C53614B38A0EC60B-<user id>-<display>", gone with the process that holds
// it, even after a crash. True when this process took it (or the system cannot tell); false when
// a window program of this user holds it. A marker another user holds under that name stops
// nobody: its holder is asked who it is.
bool TakeSingleInstanceMarker();

// Once an application object exists: onSecondInstance runs on the event loop whenever another
// instance of this user and display starts and finds the marker taken. Nothing happens when this
// process holds no marker.
std::unique_ptr<QSocketNotifier> WatchForSecondInstances(std::function<void()> onSecondInstance);
