#pragma once

#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <string>

// The marker of the one window program per user and display session: an abstract Unix socket
// named "C3FDDF55BE2351D2C53614B38A0EC60B-<user id>-<display>", gone with the process that holds
// it, even after a crash. True when this process took it (or the system cannot tell); false when
// a window program of this user holds it, which has then been handed this process's Wayland
// activation token (XDG_ACTIVATION_TOKEN, empty without one) and answered. A marker another user
// holds under that name stops nobody: its holder is asked who it is. A holder that is ending (it
// let the marker go, or does so before it answers) is waited for a few seconds at most.
bool TakeSingleInstanceMarker();

// Lets the marker go while the program ends, so that a window started meanwhile comes up.
void ReleaseSingleInstanceMarker();

// The display part of the marker's name: the X display without its screen number (":1.0" and ":1"
// are one display), or the Wayland display; empty without either.
std::string MarkerDisplayName(const char* waylandDisplay, const char* xDisplay);

// Once an application object exists: onSecondInstance runs on the event loop whenever another
// instance of this user and display starts and finds the marker taken, with the activation token
// that instance was started with; it returns whether a window takes that start's place (false
// while the program ends, and the other instance then waits to start). Nothing happens when this
// process holds no marker.
std::unique_ptr<QSocketNotifier>
WatchForSecondInstances(std::function<bool(const std::string& activationToken)> onSecondInstance);
