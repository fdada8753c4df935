#pragma once

#include "support/ScopedEnvironment.h"

#include <QByteArray>
#include <QProcess>

#include <optional>

// A private D-Bus session bus (dbus-daemon --session) for the lifetime of this object. Meanwhile
// DBUS_SESSION_BUS_ADDRESS names it, so the code under test and every process the test starts
// (the stand-in player) use it and never the desktop's bus.
//
//   TPrivateSessionBus bus;
//   TPlayerSim player;
//   EXPECT_TRUE(TDVBViewer().IsRunning());
//   TPrivateSessionBus bus("unix:path=/tmp/x/bus");    // listening there instead of a name of its own
//
// The constructor returns once the bus accepts connections and throws std::runtime_error if it
// cannot start. The destructor restores the variable and stops the bus.
class TPrivateSessionBus {
public:
    explicit TPrivateSessionBus(const QByteArray& listenAddress = {});
    ~TPrivateSessionBus();
    TPrivateSessionBus(const TPrivateSessionBus&) = delete;
    TPrivateSessionBus& operator=(const TPrivateSessionBus&) = delete;

    const QByteArray& Address() const { return FAddress; }

private:
    QProcess FProcess;
    QByteArray FAddress;
    std::optional<TScopedEnvironment> FEnvironment;
};
