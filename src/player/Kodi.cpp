#include "player/Kodi.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QJsonDocument>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Calls of a tuning: Kodi answers within a moment even with thousands of channels.
constexpr int TuneCallTimeoutMs = 5000;
// How long a wait on Kodi goes without looking at the stop flag.
constexpr int StopCheckMs = 50;
// Every call asks with this id; an answer with another is not ours.
constexpr int CallId = 1;
// A ping's answer is a few dozen bytes behind whatever Kodi tells its clients unasked; a stranger
// streaming on Kodi's port costs the watcher this twice a second.
constexpr qsizetype PingAnswerMaxBytes = 64 * 1024;

QString Address(const TKodiConnection& kodi) { return kodi.Host + u':' + QString::number(kodi.EffectivePort()); }

[[noreturn]] void ThrowNoAnswer(const TKodiConnection& kodi)
{
    throw EKodiError(QStringLiteral("Kodi does not answer at %1. Is it running, with \"Allow remote control from "
                                    "applications on this system\" (or, with a password, its web server) on?")
                         .arg(Address(kodi)));
}

// Runs this thread's event loop until the socket has news, the deadline passes or StopCheckMs go by.
void AwaitSocket(QTcpSocket& socket, const QDeadlineTimer& deadline, const std::atomic<bool>& stop)
{
    if (stop)
        RaiseAborted();
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(static_cast<int>(qBound(qint64{1}, deadline.remainingTime(), qint64{StopCheckMs})), &loop,
                       &QEventLoop::quit);
    loop.exec();
    if (stop)
        RaiseAborted();
}

// What came back for one call: Kodi's answer object (empty when it gave none), or why there is none.
struct TExchange {
    QJsonObject Answer;
    bool Unauthorized = false;
    bool TooLarge = false;
};

// Reads what Kodi sends until done says the answer is complete, the connection ends, the deadline
// passes or the cap is reached; every byte counts towards the cap, whatever it is.
template <typename Done>
void ReceiveUntil(QTcpSocket& socket, qsizetype maxBytes, const QDeadlineTimer& deadline, const std::atomic<bool>& stop,
                  TExchange& exchange, Done&& done)
{
    qsizetype total = 0;
    for (;;) {
        if (socket.bytesAvailable() > 0) {
            const QByteArray chunk = socket.read(maxBytes + 1 - total);
            total += chunk.size();
            if (done(chunk))
                return;
            if (total > maxBytes) {
                exchange.TooLarge = true;
                return;
            }
            continue;
        }
        if (socket.state() != QAbstractSocket::ConnectedState || deadline.hasExpired())
            return;
        AwaitSocket(socket, deadline, stop);
    }
}

// Splits Kodi's TCP stream into its JSON values as they arrive, looking at each byte once.
class TJsonValues {
public:
    void Append(const QByteArray& bytes)
    {
        FText.remove(0, FStart);
        FScanned -= FStart;
        FStart = 0;
        FText += bytes;
    }
    // The next complete object or array (with whatever stray bytes stood before it), empty while
    // none is complete.
    QByteArray Next()
    {
        for (; FScanned < FText.size(); ++FScanned) {
            const char c = FText[FScanned];
            if (FInString) {
                if (FEscaped)
                    FEscaped = false;
                else if (c == '\\')
                    FEscaped = true;
                else if (c == '"')
                    FInString = false;
            } else if (c == '"') {
                FInString = true;
            } else if (c == '{' || c == '[') {
                ++FDepth;
            } else if ((c == '}' || c == ']') && FDepth > 0 && --FDepth == 0) {
                const QByteArray value = FText.mid(FStart, ++FScanned - FStart);
                FStart = FScanned;
                return value;
            }
        }
        return {};
    }

private:
    QByteArray FText;
    qsizetype FStart = 0;
    qsizetype FScanned = 0;
    int FDepth = 0;
    bool FInString = false;
    bool FEscaped = false;
};

bool IsOurAnswer(const QJsonObject& answer) { return answer.value(QLatin1String("id")) == QJsonValue(CallId); }

// Kodi's TCP interface: one JSON object each way; notifications of Kodi's own may come first.
TExchange ExchangeOverTcp(QTcpSocket& socket, const QByteArray& request, qsizetype maxBytes,
                          const QDeadlineTimer& deadline, const std::atomic<bool>& stop)
{
    socket.write(request);
    TExchange exchange;
    TJsonValues values;
    ReceiveUntil(socket, maxBytes, deadline, stop, exchange, [&](const QByteArray& chunk) {
        values.Append(chunk);
        for (QByteArray value = values.Next(); !value.isEmpty(); value = values.Next()) {
            const QJsonObject answer = QJsonDocument::fromJson(value.trimmed()).object();
            if (IsOurAnswer(answer)) {
                exchange.Answer = answer;
                return true;
            }
        }
        return false;
    });
    return exchange;
}

// The value of an HTTP header in a reply's head; -1 when it is missing or no number.
qint64 ContentLength(const QByteArray& head)
{
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const qint64 length = line.mid(colon + 1).trimmed().toLongLong(&ok);
            return ok && length >= 0 ? length : -1;
        }
    }
    return -1;
}

// Kodi's web server: one POST to /jsonrpc, HTTP/1.0 so that the reply ends with the connection (or
// with its Content-Length). The user name and password go only when asked to.
TExchange ExchangeOverHttp(const TKodiConnection& kodi, bool withCredentials, QTcpSocket& socket,
                           const QByteArray& request, qsizetype maxBytes, const QDeadlineTimer& deadline,
                           const std::atomic<bool>& stop)
{
    const QByteArray authorization = withCredentials
        ? "Authorization: Basic " + (kodi.UserName + u':' + kodi.Password).toUtf8().toBase64() + "\r\n"
        : QByteArray();
    socket.write("POST /jsonrpc HTTP/1.0\r\nHost: " + Address(kodi).toUtf8() + "\r\n" + authorization
                 + "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(request.size())
                 + "\r\n\r\n" + request);
    TExchange exchange;
    QByteArray received;
    bool complete = false;
    ReceiveUntil(socket, maxBytes, deadline, stop, exchange, [&](const QByteArray& chunk) {
        received += chunk;
        const qsizetype headEnd = received.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return false;
        const qint64 length = ContentLength(received.left(headEnd));
        complete = length >= 0 && received.size() - headEnd - 4 >= length;
        return complete;
    });
    if (exchange.TooLarge)
        return exchange;
    // Without a length the reply is whole only when the connection ended before the deadline.
    if (!complete && (socket.state() == QAbstractSocket::ConnectedState || deadline.hasExpired()))
        return exchange;
    const QList<QByteArray> statusLine = received.left(received.indexOf('\n')).split(' ');
    if (statusLine.size() >= 2 && statusLine[1] == "401") {
        exchange.Unauthorized = true;
        return exchange;
    }
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return exchange;
    const QJsonObject answer = QJsonDocument::fromJson(received.mid(headEnd + 4)).object();
    if (IsOurAnswer(answer))
        exchange.Answer = answer;
    return exchange;
}

// One call to Kodi; the connection is only ever to the configured address.
TExchange Exchange(const TKodiConnection& kodi, bool withCredentials, const QString& method, const QJsonObject& params,
                   qsizetype maxBytes, int timeoutMs, const std::atomic<bool>& stop)
{
    const QDeadlineTimer deadline(timeoutMs);
    QJsonObject call{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), CallId},
                     {QStringLiteral("method"), method}};
    if (!params.isEmpty())
        call.insert(QStringLiteral("params"), params);
    const QByteArray request = QJsonDocument(call).toJson(QJsonDocument::Compact);

    QTcpSocket socket;
    // Read as it is taken, never more than this ahead of what the call has looked at.
    socket.setReadBufferSize(64 * 1024);
    socket.connectToHost(kodi.Host, static_cast<quint16>(kodi.EffectivePort()));
    while (socket.state() != QAbstractSocket::ConnectedState) {
        if (socket.state() == QAbstractSocket::UnconnectedState || deadline.hasExpired())
            return {};
        AwaitSocket(socket, deadline, stop);
    }
    return kodi.UsesHttp() ? ExchangeOverHttp(kodi, withCredentials, socket, request, maxBytes, deadline, stop)
                           : ExchangeOverTcp(socket, request, maxBytes, deadline, stop);
}

bool IsThisMachine(const QString& host)
{
    QHostAddress address;
    if (address.setAddress(host))
        return address.isLoopback() || QNetworkInterface::allAddresses().contains(address);
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
           || host.compare(QHostInfo::localHostName(), Qt::CaseInsensitive) == 0;
}

} // namespace

QJsonValue KodiCall(const TKodiConnection& kodi, const QString& method, const QJsonObject& params, int timeoutMs,
                    const std::atomic<bool>& stop)
{
    const TExchange exchange = Exchange(kodi, true, method, params, KodiAnswerMaxBytes, timeoutMs, stop);
    if (exchange.Unauthorized)
        throw EKodiError(QStringLiteral("Kodi at %1 refused the user name or password (KodiUserName and "
                                        "KodiPassword in the settings file).")
                             .arg(Address(kodi)));
    if (exchange.TooLarge)
        throw EKodiError(QStringLiteral("Kodi at %1 sent more than %2 KB in answer to %3.")
                             .arg(Address(kodi))
                             .arg(KodiAnswerMaxBytes / 1024)
                             .arg(method));
    const QJsonObject& answer = exchange.Answer;
    if (answer.contains(QLatin1String("result")))
        return answer.value(QLatin1String("result"));
    const QJsonObject error = answer.value(QLatin1String("error")).toObject();
    if (error.isEmpty())
        ThrowNoAnswer(kodi);
    throw EKodiError(QStringLiteral("Kodi refused %1: %2").arg(method, error.value(QLatin1String("message")).toString()));
}

bool KodiAnswers(const TKodiConnection& kodi, int timeoutMs, const std::atomic<bool>& stop)
{
    const TExchange exchange
        = Exchange(kodi, false, QStringLiteral("JSONRPC.Ping"), {}, PingAnswerMaxBytes, timeoutMs, stop);
    return exchange.Unauthorized
           || exchange.Answer.value(QLatin1String("result")) == QJsonValue(QStringLiteral("pong"));
}

int KodiChannelFor(const QJsonArray& kodiChannels, const QString& channelName)
{
    for (const QJsonValue& channel : kodiChannels) {
        if (channel[QLatin1String("label")].toString() == channelName)
            return channel[QLatin1String("channelid")].toInt(-1);
    }
    return -1;
}

void TuneKodi(const TKodiConnection& kodi, const QString& channelName, const std::atomic<bool>& stop)
{
    int channelId = -1;
    for (const QLatin1String group : {QLatin1String("alltv"), QLatin1String("allradio")}) {
        const QJsonValue channels = KodiCall(kodi, QStringLiteral("PVR.GetChannels"),
                                             {{QStringLiteral("channelgroupid"), group}}, TuneCallTimeoutMs, stop);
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
                 {{QStringLiteral("item"), QJsonObject{{QStringLiteral("channelid"), channelId}}}}, TuneCallTimeoutMs,
                 stop);
    } catch (const EKodiError& e) {
        throw EKodiError(QStringLiteral("Kodi could not switch to \"%1\". %2").arg(channelName, e.Message()));
    }
}

QString KodiClearTextWarning(const TKodiConnection& kodi)
{
    if (!kodi.UsesHttp() || IsThisMachine(kodi.Host))
        return {};
    return QStringLiteral("Kodi's web server at %1 is sent the user name and password in clear text: anyone who can "
                          "watch the network on the way can read them.")
        .arg(Address(kodi));
}
