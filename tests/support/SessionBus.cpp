/*
 * Runs dbus-daemon in the foreground, takes the first line it prints as the bus address, and sets
 * DBUS_SESSION_BUS_ADDRESS to it until destruction.
 */
#include "support/SessionBus.h"

#include "support/ChildProcess.h"

#include <QStringList>

#include <stdexcept>

namespace {

constexpr int StartTimeoutMs = 10000;

} // namespace

TPrivateSessionBus::TPrivateSessionBus(const QByteArray& listenAddress)
{
    QStringList arguments{QStringLiteral("--session"), QStringLiteral("--print-address"), QStringLiteral("--nofork")};
    if (!listenAddress.isEmpty())
        arguments += QStringLiteral("--address=") + QString::fromLocal8Bit(listenAddress);
    // The daemon prints its address once it listens.
    FProcess.start(QStringLiteral("dbus-daemon"), arguments);
    FAddress = ReadLine(FProcess, StartTimeoutMs);
    // An empty address counts as a failed start; the daemon is killed before throwing.
    if (FAddress.isEmpty()) {
        FProcess.kill();
        FProcess.waitForFinished();
        throw std::runtime_error("dbus-daemon did not start: " + FProcess.errorString().toStdString() + " "
                                 + FProcess.readAllStandardError().toStdString());
    }
    FEnvironment.emplace("DBUS_SESSION_BUS_ADDRESS", FAddress);
}

TPrivateSessionBus::~TPrivateSessionBus()
{
    // The variable is restored before the daemon stops, so nothing started afterwards is handed a
    // dying bus.
    FEnvironment.reset();
    StopChild(FProcess, "dbus-daemon");
}
