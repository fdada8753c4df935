// player-sim: a stand-in for a running DVBViewer player on the D-Bus session bus, so that tuning can
// be tried and tested without one.

#include "common/StopSignals.h"
#include "player/PlayerBus.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QVariantMap>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

namespace {

const char* const Description = R"(A stand-in for a running DVBViewer player on the D-Bus session bus (the one
DBUS_SESSION_BUS_ADDRESS names). It owns a bus name and exports the object
Tvlistor tunes: property CurrentChannelNr (signed 32-bit, writable) of
interface tvlistor.IDVBViewer3 at /DVBViewer. Each value written is printed on
standard output as "CurrentChannelNr=N".

The first line on standard output is "owning NAME". SIGTERM or SIGINT release
the name, then end the program.)";

const QLatin1String DefaultBusName("tvlistor.PlayerSim.D0B1ACAD-1190-4E6D-BD60-41DFA6A28E30");
const QLatin1String PropertiesInterface("org.freedesktop.DBus.Properties");

[[noreturn]] void Fail(const QString& message)
{
    std::fprintf(stderr, "player-sim: %s\n", qUtf8Printable(message));
    // std::exit ends the process with status 2 without unwinding the caller's stack, so objects on
    // main's stack such as the exported player are not destroyed first.
    std::exit(2);
}

// Answers the property calls itself, so that it can refuse a value with an error of its own.
class TStandInPlayer : public QDBusVirtualObject {
public:
    TStandInPlayer(bool withProperty, const QString& refusal)
        : FWithProperty(withProperty)
        , FRefusal(refusal)
    {
    }

    // The path argument is ignored and the one interface is described on its own. With
    // --no-property the %2 slot gets an empty string, so the interface is listed with no members.
    QString introspect(const QString&) const override
    {
        const QString property = FWithProperty
                                     ? QStringLiteral("\n  <property name=\"%1\" type=\"i\" access=\"readwrite\"/>\n")
                                           .arg(PlayerChannelProperty)
                                     : QString();
        return QStringLiteral("<interface name=\"%1\">%2</interface>\n").arg(PlayerInterface, property);
    }

    // Returning false for anything outside the Properties interface, or for a Properties member
    // other than Set, Get and GetAll, leaves that message to the connection's own handling. Every
    // accepted call gets exactly one reply sent, either a result or an error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != PropertiesInterface)
            return false;
        if (message.member() == QLatin1String("Set"))
            connection.send(Set(message));
        else if (message.member() == QLatin1String("Get"))
            connection.send(Get(message));
        else if (message.member() == QLatin1String("GetAll"))
            connection.send(GetAll(message));
        else
            return false;
        return true;
    }

private:
    // The errors a player built on a usual D-Bus binding gives.
    std::optional<QDBusMessage> Refusal(const QDBusMessage& message, const char* signature) const
    {
        // The signature is checked first, so arguments[0] and arguments[1] exist whenever they are
        // read below. For GetAll ("s") there is only one argument, and the property test is
        // skipped. Without the property, even the right name fails: Get(PlayerInterface,
        // PlayerChannelProperty) under --no-property gives UnknownProperty.
        if (message.signature() != QLatin1String(signature))
            return message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("Expected (%1)").arg(signature));
        const QVariantList arguments = message.arguments();
        if (arguments[0].toString() != PlayerInterface)
            return message.createErrorReply(QDBusError::UnknownInterface,
                                            QStringLiteral("Interface %1 was not found").arg(arguments[0].toString()));
        if (arguments.size() > 1 && (!FWithProperty || arguments[1].toString() != PlayerChannelProperty))
            return message.createErrorReply(QDBusError::UnknownProperty,
                                            QStringLiteral("Property %1 was not found").arg(arguments[1].toString()));
        return std::nullopt;
    }

    QDBusMessage Set(const QDBusMessage& message)
    {
        if (const auto refusal = Refusal(message, "ssv"))
            return *refusal;
        // The "ssv" signature already passed, so the third argument is present and is a variant.
        const QVariant value = message.arguments()[2].value<QDBusVariant>().variant();
        // Only a D-Bus int32 is taken. An int64 or uint32 carrying the same number is refused as
        // InvalidArgs, not converted.
        if (value.metaType().id() != QMetaType::Int)
            return message.createErrorReply(QDBusError::InvalidArgs,
                                            QStringLiteral("%1 takes a signed 32-bit integer").arg(PlayerChannelProperty));
        // The type check comes first, so a wrong type still gets InvalidArgs under --refuse. A
        // refused value leaves FChannel and standard output unchanged.
        if (!FRefusal.isEmpty())
            return message.createErrorReply(QStringLiteral("tvlistor.PlayerSim.Error.Refused"), FRefusal);
        FChannel = value.toInt();
        // Printed before the reply goes out, so the line is there once the caller has its answer.
        std::printf("%s=%d\n", qUtf8Printable(QString(PlayerChannelProperty)), FChannel);
        std::fflush(stdout);
        return message.createReply();
    }

    QDBusMessage Get(const QDBusMessage& message) const
    {
        if (const auto refusal = Refusal(message, "ss"))
            return *refusal;
        // Before any accepted Set, this answers 0. Wrapping the value in QDBusVariant makes the
        // reply a variant, as Properties.Get returns.
        return message.createReply(QVariant::fromValue(QDBusVariant(FChannel)));
    }

    QDBusMessage GetAll(const QDBusMessage& message) const
    {
        if (const auto refusal = Refusal(message, "s"))
            return *refusal;
        // The reply is a string-to-variant map, empty when the interface is exported without the
        // property.
        QVariantMap properties;
        if (FWithProperty)
            properties.insert(PlayerChannelProperty, FChannel);
        return message.createReply(QVariant::fromValue(properties));
    }

    bool FWithProperty;
    QString FRefusal;
    // Last value accepted by Set, read by Get and GetAll; it starts at 0.
    std::int32_t FChannel = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    // The returned set is what the waiter thread later passes to sigwait. It is taken before any
    // other thread is started, since new threads inherit the calling thread's signal mask.
    const sigset_t stopSignals = BlockStopSignals();

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("player-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(Description));
    parser.addHelpOption();
    const QCommandLineOption nameOption(QStringLiteral("name"),
                                        QStringLiteral("Bus name to own (default %1).").arg(DefaultBusName),
                                        QStringLiteral("NAME"), DefaultBusName);
    const QCommandLineOption noPropertyOption(QStringLiteral("no-property"),
                                              QStringLiteral("Export the interface without CurrentChannelNr."));
    const QCommandLineOption refuseOption(QStringLiteral("refuse"),
                                          QStringLiteral("Answer every value with an error carrying MESSAGE."),
                                          QStringLiteral("MESSAGE"));
    parser.addOptions({nameOption, noPropertyOption, refuseOption});
    // QCommandLineParser::process prints and exits by itself on --help or on an unknown option, so
    // only positional arguments need checking here.
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        Fail(QStringLiteral("unexpected argument ") + parser.positionalArguments().constFirst());

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        Fail(QStringLiteral("no session bus: ") + bus.lastError().message());
    // An empty --refuse value (the default) means values are accepted. The object lives on main's
    // stack and stays registered until the unregisterObject call just before main returns.
    TStandInPlayer player(!parser.isSet(noPropertyOption), parser.value(refuseOption));
    // The object first, so that whoever sees the name finds the object behind it.
    if (!bus.registerVirtualObject(PlayerObjectPath, &player))
        Fail(QStringLiteral("cannot export %1: %2").arg(PlayerObjectPath, bus.lastError().message()));
    const QString busName = parser.value(nameOption);
    if (!bus.registerService(busName))
        Fail(QStringLiteral("cannot own %1: %2").arg(busName, bus.lastError().message()));
    // Flushed at once, so a reader on a pipe sees this line as soon as the name is owned rather
    // than when the buffer fills.
    std::printf("owning %s\n", qUtf8Printable(busName));
    std::fflush(stdout);

    // The name is released before the program ends, so a caller that saw it end sees the name gone.
    std::thread signalWaiter([&] {
        int signal = 0;
        // This blocks the waiter thread until SIGTERM or SIGINT arrives. Which one arrived is not
        // used.
        sigwait(&stopSignals, &signal);
        // A queued call runs the release and quit on the main thread's event loop, where bus and
        // app are used, rather than on this thread.
        QMetaObject::invokeMethod(&app, [&] {
            bus.unregisterService(busName);
            QCoreApplication::quit();
        }, Qt::QueuedConnection);
    });
    const int result = QCoreApplication::exec();
    // exec returns only after the queued lambda has called quit, and that happens after sigwait
    // returned, so the thread has nothing left to do and the join finishes promptly.
    signalWaiter.join();
    bus.unregisterObject(PlayerObjectPath);
    return result;
}
