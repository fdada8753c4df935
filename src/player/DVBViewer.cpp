#include "player/DVBViewer.h"

#include "base/Exceptions.h"
#include "player/PlayerBus.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QVariant>

#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The bus daemon answers at once; a timer on the user-interface thread must never hang on it.
constexpr int BusQueryTimeoutMs = 250;
// The player answers on its own user-interface thread, which may be busy for a moment.
constexpr int PlayerCallTimeoutMs = 5000;

// Where the session bus is: the address the environment gives, else the user's bus socket in the
// runtime folder, where libdbus and GDBus look too. Never libdbus's X11 "autolaunch", which would
// try to start a bus process on every look, twice a second.
QByteArray SessionBusAddress()
{
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray userBus = runtimeDir + "/bus";
    if (runtimeDir.isEmpty() || !QFileInfo::exists(QFile::decodeName(userBus)))
        return {};
    // Address values carry every byte but letters, digits and "-_/.\*" as %XX.
    return "unix:path=" + userBus.toPercentEncoding("/\\*", "~");
}

// The path of a Unix socket bus address entry ("unix:path=..." or "unix:abstract=..."), with a
// leading zero byte for an abstract name; empty for any other transport.
QByteArray UnixSocketPath(const QByteArray& entry)
{
    if (!entry.startsWith("unix:"))
        return {};
    for (const QByteArray& pair : entry.mid(5).split(',')) {
        const QByteArray value = QByteArray::fromPercentEncoding(pair.mid(pair.indexOf('=') + 1));
        if (pair.startsWith("path="))
            return value;
        if (pair.startsWith("abstract="))
            return '\0' + value;
    }
    return {};
}

// Whether the bus at this Unix socket answers the opening of the bus's handshake within timeoutMs.
bool SocketBusAnswers(const QByteArray& path, int timeoutMs)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0)
        return false;
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + static_cast<std::size_t>(path.size()));
    // A zero byte, then AUTH without a mechanism: a bus answers with the mechanisms it takes.
    static constexpr char hello[] = "\0AUTH\r\n";
    bool answers = false;
    if (::connect(probe, reinterpret_cast<const sockaddr*>(&address), length) == 0
        && ::send(probe, hello, sizeof hello - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof hello - 1)) {
        pollfd ready{probe, POLLIN, 0};
        char byte;
        answers = ::poll(&ready, 1, timeoutMs) > 0 && ::recv(probe, &byte, 1, MSG_DONTWAIT) == 1;
    }
    ::close(probe);
    return answers;
}

// libdbus waits without a bound for the bus to answer while it connects, so a socket that takes
// the connection and never answers would hold the looking thread for ever: a Unix socket (the
// first the address names) is asked first. Other transports are left to libdbus.
bool BusAnswers(const QByteArray& address, int timeoutMs)
{
    const QByteArray path = UnixSocketPath(address.split(';').constFirst());
    return path.isEmpty() || SocketBusAnswers(path, timeoutMs);
}

QString IdentifierOf(const QString& classIdText)
{
    if (classIdText.startsWith(u'{') && classIdText.endsWith(u'}'))
        return classIdText.mid(1, classIdText.size() - 2);
    return classIdText;
}

} // namespace

TDVBViewer::TDVBViewer()
    : FConnectionName(QStringLiteral("tvlistor-player-%1").arg(reinterpret_cast<quintptr>(this), 0, 16))
{
}

TDVBViewer::~TDVBViewer() { QDBusConnection::disconnectFromBus(FConnectionName); }

// Qt's shared session connection and libdbus read the address once per process and never connect
// again, so a bus that comes up, restarts or moves after the first look would stay unseen.
QDBusConnection TDVBViewer::SessionBus()
{
    const QByteArray address = SessionBusAddress();
    QDBusConnection existing(FConnectionName);
    if (existing.isConnected() && address == FConnectedAddress)
        return existing;
    QDBusConnection::disconnectFromBus(FConnectionName);
    FConnectedAddress = address;
    if (address.isEmpty() || !BusAnswers(address, BusQueryTimeoutMs))
        return QDBusConnection(FConnectionName);
    return QDBusConnection::connectToBus(QString::fromLocal8Bit(address), FConnectionName);
}

QString TDVBViewer::RunningObjectName(const QString& classIdText)
{
    const QDBusConnection bus = SessionBus();
    if (!bus.isConnected())
        return {};
    const QDBusMessage reply = bus.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames")),
        QDBus::Block, BusQueryTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QString identifier = IdentifierOf(classIdText);
    for (const QString& name : reply.arguments().constFirst().toStringList()) {
        if (name.section(u'.', -1) == identifier)
            return name;
    }
    return {};
}

bool TDVBViewer::IsObjectRunning(const QString& classIdText) { return !RunningObjectName(classIdText).isEmpty(); }

bool TDVBViewer::IsRunning() { return IsObjectRunning(PlayerClassIdText); }

void TDVBViewer::WriteChannel(const QString& busName, std::int32_t channelNo)
{
    QDBusMessage call = QDBusMessage::createMethodCall(busName, PlayerObjectPath,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Set"));
    call << QString(PlayerInterface) << QString(PlayerChannelProperty)
         << QVariant::fromValue(QDBusVariant(QVariant(channelNo)));
    // Talk to a player that runs; never have the bus start one.
    call.setAutoStartService(false);
    const QDBusMessage reply = SessionBus().call(call, QDBus::Block, PlayerCallTimeoutMs);
    if (reply.type() != QDBusMessage::ErrorMessage)
        return;
    const QDBusError error(reply);
    // With auto-start off the bus says NameHasNoOwner, for which Qt has no error type of its own.
    if (error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::Disconnected
        || error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        throw EOleError(QStringLiteral("Unable to retrieve a pointer to a running object registered with OLE for %1/%2")
                            .arg(busName, PlayerClassIdText));
    switch (error.type()) {
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownProperty:
    case QDBusError::PropertyReadOnly:
        throw EIntfCastError(QStringLiteral("Interface not supported"));
    default:
        throw EOleError(error.message().isEmpty() ? error.name() : error.message());
    }
}

void TDVBViewer::Tune(std::int32_t channelNo)
{
    if (channelNo < 0)
        return;
    const QString busName = RunningObjectName(PlayerClassIdText);
    if (!busName.isEmpty())
        WriteChannel(busName, channelNo);
}
