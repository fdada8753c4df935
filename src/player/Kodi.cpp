#include "player/Kodi.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QTcpSocket>

namespace {

// Calls of a tuning: Kodi answers within a moment even with thousands of channels.
constexpr int TuneCallTimeoutMs = 5000;

QString Address(const TKodiConnection& kodi) { return kodi.Host + u':' + QString::number(kodi.EffectivePort()); }

[[noreturn]] void ThrowNoAnswer(const TKodiConnection& kodi)
{
    throw EKodiError(QStringLiteral("Kodi does not answer at %1. Is it running, with \"Allow remote control from "
                                    "applications on this system\" (or, with a password, its web server) on?")
                         .arg(Address(kodi)));
}

// The length of the first complete JSON value at the start of text, 0 while it is incomplete.
qsizetype CompleteJsonLength(const QByteArray& text)
{
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return i + 1;
        }
    }
    return 0;
}

bool WaitForMore(QTcpSocket& socket, const QDeadlineTimer& deadline)
{
    return !deadline.hasExpired() && socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
}

// Kodi's TCP interface: one JSON object each way; notifications of Kodi's own may come first.
QJsonObject ExchangeOverTcp(QTcpSocket& socket, const QByteArray& request, const QDeadlineTimer& deadline)
{
    socket.write(request);
    QByteArray received;
    while (WaitForMore(socket, deadline)) {
        received += socket.readAll();
        while (const qsizetype length = CompleteJsonLength(received.trimmed())) {
            received = received.trimmed();
            const QJsonObject answer = QJsonDocument::fromJson(received.left(length)).object();
            received.remove(0, length);
            if (answer.contains(QLatin1String("id")))
                return answer;
        }
    }
    return {};
}

// Kodi's web server: one POST to /jsonrpc, HTTP/1.0 so that the reply ends with the connection.
QJsonObject ExchangeOverHttp(const TKodiConnection& kodi, QTcpSocket& socket, const QByteArray& request,
                             const QDeadlineTimer& deadline)
{
    const QByteArray credentials = (kodi.UserName + u':' + kodi.Password).toUtf8().toBase64();
    socket.write("POST /jsonrpc HTTP/1.0\r\nHost: " + Address(kodi).toUtf8() + "\r\nAuthorization: Basic " + credentials
                 + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(request.size())
                 + "\r\n\r\n" + request);
    QByteArray received;
    while (socket.state() == QAbstractSocket::ConnectedState && WaitForMore(socket, deadline))
        received += socket.readAll();
    received += socket.readAll();
    if (socket.state() == QAbstractSocket::ConnectedState)
        return {};
    const QList<QByteArray> statusLine = received.left(received.indexOf('\n')).split(' ');
    if (statusLine.size() >= 2 && statusLine[1] == "401")
        throw EKodiError(QStringLiteral("Kodi at %1 refused the user name or password (KodiUserName and "
                                        "KodiPassword in the settings file).")
                             .arg(Address(kodi)));
    return QJsonDocument::fromJson(received.mid(received.indexOf("\r\n\r\n") + 4)).object();
}

} // namespace

QJsonValue KodiCall(const TKodiConnection& kodi, const QString& method, const QJsonObject& params, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QJsonObject call{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), 1},
                     {QStringLiteral("method"), method}};
    if (!params.isEmpty())
        call.insert(QStringLiteral("params"), params);
    const QByteArray request = QJsonDocument(call).toJson(QJsonDocument::Compact);

    QTcpSocket socket;
    socket.connectToHost(kodi.Host, static_cast<quint16>(kodi.EffectivePort()));
    if (!socket.waitForConnected(static_cast<int>(qMax<qint64>(1, deadline.remainingTime()))))
        ThrowNoAnswer(kodi);
    const QJsonObject answer
        = kodi.UsesHttp() ? ExchangeOverHttp(kodi, socket, request, deadline) : ExchangeOverTcp(socket, request, deadline);
    if (answer.contains(QLatin1String("result")))
        return answer.value(QLatin1String("result"));
    const QJsonObject error = answer.value(QLatin1String("error")).toObject();
    if (error.isEmpty())
        ThrowNoAnswer(kodi);
    throw EKodiError(QStringLiteral("Kodi refused %1: %2").arg(method, error.value(QLatin1String("message")).toString()));
}

bool KodiAnswers(const TKodiConnection& kodi, int timeoutMs)
{
    try {
        return KodiCall(kodi, QStringLiteral("JSONRPC.Ping"), {}, timeoutMs) == QJsonValue(QStringLiteral("pong"));
    } catch (const EKodiError&) {
        return false;
    }
}

int KodiChannelFor(const QJsonArray& kodiChannels, const QString& channelName)
{
    for (const QJsonValue& channel : kodiChannels) {
        if (channel[QLatin1String("label")].toString() == channelName)
            return channel[QLatin1String("channelid")].toInt(-1);
    }
    return -1;
}

void TuneKodi(const TKodiConnection& kodi, const QString& channelName)
{
    int channelId = -1;
    for (const QLatin1String group : {QLatin1String("alltv"), QLatin1String("allradio")}) {
        const QJsonValue channels = KodiCall(kodi, QStringLiteral("PVR.GetChannels"),
                                             {{QStringLiteral("channelgroupid"), group}}, TuneCallTimeoutMs);
        channelId = KodiChannelFor(channels[QLatin1String("channels")].toArray(), channelName);
        if (channelId >= 0)
            break;
    }
    if (channelId < 0)
        throw EKodiError(QStringLiteral("Kodi has no channel \"%1\". Is its DVBViewer add-on on and connected to "
                                        "this media server?")
                             .arg(channelName));
    try {
        KodiCall(kodi, QStringLiteral("Player.Open"),
                 {{QStringLiteral("item"), QJsonObject{{QStringLiteral("channelid"), channelId}}}}, TuneCallTimeoutMs);
    } catch (const EKodiError& e) {
        throw EKodiError(QStringLiteral("Kodi could not switch to \"%1\". %2").arg(channelName, e.Message()));
    }
}
