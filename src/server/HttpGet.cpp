#include "server/HttpGet.h"

#include "base/Exceptions.h"

#include <curl/curl.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

namespace {

constexpr long ConnectTimeoutSeconds = 60;
constexpr long MaxRedirects = 10;
// Interim (1xx) responses a request accepts before its final one: a server normally sends one at
// most, and without a bound one that sends them without end keeps the request from ever ending.
constexpr int MaxInterimResponses = 10;
// How long a server must keep quiet after its first reply before its connection is reused, once per
// session: twice the time that reply took to start (the server's pace and the link's round trip, not
// the reply's length), so a slow link or server gets longer, within bounds far longer than a
// server's own stray write takes to arrive behind its reply.
constexpr long FirstReuseQuietFloorMilliseconds = 10;
constexpr long FirstReuseQuietCeilingMilliseconds = 50;

int FirstReuseQuietMilliseconds(CURL* handle)
{
    curl_off_t firstByteMicroseconds = 0;
    curl_easy_getinfo(handle, CURLINFO_STARTTRANSFER_TIME_T, &firstByteMicroseconds);
    return static_cast<int>(std::clamp<long>(static_cast<long>(2 * firstByteMicroseconds / 1000),
                                             FirstReuseQuietFloorMilliseconds, FirstReuseQuietCeilingMilliseconds));
}
constexpr const char* AgentName = "Kelvo";

long PositiveEnvironmentValue(const char* name, long fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// Why the request itself ended a transfer that libcurl would have gone on with.
enum class TEndReason { None, Stopped, Deadline, TooLarge, EndlessInterim };

struct TLimits {
    const std::atomic<bool>* Stop = nullptr;
    const std::atomic<bool>* Abandoned = nullptr;
    std::chrono::steady_clock::time_point Deadline;
    qsizetype MaxBytes = 0;
    TEndReason Reason = TEndReason::None;
};

// What has arrived of the response being read. A request answered by a challenge gets several
// responses; only the last one counts, so each status line starts afresh.
struct TTransfer {
    TLimits* Limits = nullptr;
    QByteArray Body;
    long Status = 0;
    // As the Content-Length header announces it; 0 when it does not.
    qsizetype AnnouncedBytes = 0;
    // The last response's header block has arrived.
    bool HeadersComplete = false;
    // Interim (1xx) responses before this one.
    int InterimResponses = 0;
    // The response says the server closes the connection after it (HTTP/1.0 unless it asks to keep
    // it, or "Connection: close").
    bool ServerCloses = false;
    // Content-Length or chunked: the end of the body is known without the connection closing.
    bool LengthKnown = false;
};

// The statuses followed when they carry a Location.
bool IsFollowedRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QByteArray LowerCase(std::string_view text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())).toLower(); }

std::size_t ReceiveHeader(char* data, std::size_t size, std::size_t count, void* context)
{
    auto& transfer = *static_cast<TTransfer*>(context);
    const std::string_view line(data, size * count);
    const auto startsWith = [line](std::string_view name) {
        return line.size() > name.size() && QByteArrayView(line.substr(0, name.size())).compare(name, Qt::CaseInsensitive) == 0;
    };
    if (line.starts_with("HTTP/")) {
        TLimits* limits = transfer.Limits;
        const int interim = transfer.InterimResponses + (transfer.Status >= 100 && transfer.Status < 200 ? 1 : 0);
        if (interim > MaxInterimResponses) {
            limits->Reason = TEndReason::EndlessInterim;
            return 0;
        }
        transfer = TTransfer();
        transfer.Limits = limits;
        transfer.InterimResponses = interim;
        transfer.ServerCloses = line.starts_with("HTTP/1.0");
        const std::size_t blank = line.find(' ');
        if (blank != std::string_view::npos)
            transfer.Status = std::strtol(line.data() + blank + 1, nullptr, 10);
    } else if (line == "\r\n" || line == "\n") {
        transfer.HeadersComplete = true;
    } else if (constexpr std::string_view name = "content-length:"; startsWith(name)) {
        transfer.AnnouncedBytes = std::max<qsizetype>(0, std::strtoll(line.data() + name.size(), nullptr, 10));
        transfer.LengthKnown = true;
    } else if (startsWith("transfer-encoding:")) {
        transfer.LengthKnown = LowerCase(line).contains("chunked");
    } else if (startsWith("connection:")) {
        const QByteArray value = LowerCase(line);
        transfer.ServerCloses = value.contains("close") || (transfer.ServerCloses && !value.contains("keep-alive"));
    }
    return size * count;
}

std::size_t ReceiveBody(char* data, std::size_t size, std::size_t count, void* context)
{
    auto& transfer = *static_cast<TTransfer*>(context);
    const auto bytes = static_cast<qsizetype>(size * count);
    if (transfer.Body.size() + bytes > transfer.Limits->MaxBytes) {
        transfer.Limits->Reason = TEndReason::TooLarge;
        return 0;
    }
    // Growing the body piece by piece would copy it several times over.
    if (transfer.Body.isEmpty())
        transfer.Body.reserve(std::min(transfer.AnnouncedBytes, transfer.Limits->MaxBytes));
    transfer.Body.append(data, bytes);
    return size * count;
}

// libcurl calls it about once a second even while nothing arrives, so a stop request or the
// deadline ends a stalled transfer promptly.
int CheckLimits(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto& limits = *static_cast<TLimits*>(context);
    if ((limits.Stop && *limits.Stop) || *limits.Abandoned)
        limits.Reason = TEndReason::Stopped;
    else if (std::chrono::steady_clock::now() >= limits.Deadline)
        limits.Reason = TEndReason::Deadline;
    return limits.Reason == TEndReason::None ? 0 : 1;
}

// The words of a "Get Error: WHAT failed" message for a step.
QString StepText(const TGetFailure& failure)
{
    switch (failure.Step) {
    case TGetStep::Open:
        return QStringLiteral("InternetOpen");
    case TGetStep::Status:
        return QString::number(failure.HttpStatus);
    case TGetStep::Read:
        return QStringLiteral("InternetReadFile");
    case TGetStep::Reply:
    case TGetStep::Protocol:
    case TGetStep::TimeLimit:
    case TGetStep::SizeLimit:
        break;
    }
    return QStringLiteral("HttpQueryInfo");
}

[[noreturn]] void RaiseGetError(const TGetFailure& failure)
{
    throw EGetError(failure, QStringLiteral("Get Error: %1 failed. GetLastError = %2").arg(StepText(failure)).arg(failure.CurlCode));
}

// The server a URL asks, as a person checks it against the settings: scheme, user, host and port,
// never the password.
QString ServerAddress(const QByteArray& url)
{
    const qsizetype hostStart = url.indexOf("://") + 3;
    qsizetype end = hostStart;
    while (end < url.size() && url[end] != '/' && url[end] != '?' && url[end] != '#')
        ++end;
    QByteArray origin = url.left(end);
    if (const qsizetype at = origin.lastIndexOf('@'); at >= hostStart) {
        const qsizetype colon = origin.indexOf(':', hostStart);
        if (colon >= 0 && colon < at)
            origin.remove(colon, at - colon);
    }
    return QString::fromLocal8Bit(origin) + u'/';
}

// A transfer this request ended itself: a stop, the deadline or the size cap.
void RaiseIfLimitReached(const TLimits& limits, long totalSeconds, long maxReplyMB, const QByteArray& url)
{
    switch (limits.Reason) {
    case TEndReason::None:
        return;
    case TEndReason::Stopped:
        RaiseAborted();
    case TEndReason::Deadline:
        throw EGetError({.Step = TGetStep::TimeLimit, .CurlCode = CURLE_OPERATION_TIMEDOUT, .Address = ServerAddress(url)},
                        QStringLiteral("Get Error: the reply took longer than %1 s (TVLISTOR_HTTP_TIMEOUT_SECONDS)")
                            .arg(totalSeconds));
    case TEndReason::TooLarge:
        throw EGetError({.Step = TGetStep::SizeLimit, .CurlCode = CURLE_WRITE_ERROR, .Address = ServerAddress(url)},
                        QStringLiteral("Get Error: the reply is larger than %1 MB (TVLISTOR_HTTP_MAX_REPLY_MB)")
                            .arg(maxReplyMB));
    case TEndReason::EndlessInterim:
        RaiseGetError({.Step = TGetStep::Protocol, .CurlCode = CURLE_WEIRD_SERVER_REPLY, .Address = ServerAddress(url)});
    }
}

struct TCurlCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct TUrlCleanup {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using TUrl = std::unique_ptr<CURLU, TUrlCleanup>;

// Null when libcurl cannot read the text as a URL.
TUrl ParseUrl(const char* text)
{
    TUrl url(curl_url());
    if (url && curl_url_set(url.get(), CURLUPART_URL, text, 0) != CURLUE_OK)
        url.reset();
    return url;
}

// Empty when the URL lacks that part.
QByteArray UrlPart(CURLU* url, CURLUPart part, unsigned int flags = 0)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK)
        return {};
    QByteArray value(text);
    curl_free(text);
    return value;
}

bool SameOrigin(CURLU* a, CURLU* b)
{
    return UrlPart(a, CURLUPART_SCHEME).toLower() == UrlPart(b, CURLUPART_SCHEME).toLower()
        && UrlPart(a, CURLUPART_HOST).toLower() == UrlPart(b, CURLUPART_HOST).toLower()
        && UrlPart(a, CURLUPART_PORT, CURLU_DEFAULT_PORT) == UrlPart(b, CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

// Where the redirect that ended a request leads, or nothing when it is none this client follows:
// no Location, one that is empty or not an http or https URL. The credentials of the first URL go
// only to its own scheme, host and port, as libcurl's own following keeps them.
std::optional<QByteArray> RedirectTarget(CURL* request, long status, CURLU* first)
{
    char* location = nullptr;
    if (!IsFollowedRedirect(status) || curl_easy_getinfo(request, CURLINFO_REDIRECT_URL, &location) != CURLE_OK
        || location == nullptr)
        return std::nullopt;
    const TUrl target = ParseUrl(location);
    if (!target)
        return std::nullopt;
    const QByteArray scheme = UrlPart(target.get(), CURLUPART_SCHEME).toLower();
    if (scheme != "http" && scheme != "https")
        return std::nullopt;
    const bool ownHost = first && SameOrigin(first, target.get());
    for (const CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD}) {
        const QByteArray value = ownHost ? UrlPart(first, part) : QByteArray();
        curl_url_set(target.get(), part, value.isEmpty() ? nullptr : value.constData(), 0);
    }
    return UrlPart(target.get(), CURLUPART_URL);
}

// The socket of the connection the last request left open, if any.
curl_socket_t KeptSocket(CURL* handle)
{
    curl_socket_t socket = CURL_SOCKET_BAD;
    return curl_easy_getinfo(handle, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK ? socket : CURL_SOCKET_BAD;
}

enum class TConnectionState { None, Idle, UnreadBytes, ClosedByPeer };

// A look at a kept connection that takes nothing off it and never waits.
TConnectionState StateOf(curl_socket_t socket)
{
    if (socket == CURL_SOCKET_BAD)
        return TConnectionState::None;
    char byte;
    const ssize_t got = recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got > 0)
        return TConnectionState::UnreadBytes;
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? TConnectionState::Idle : TConnectionState::ClosedByPeer;
}

// Whether what a request on a kept connection read can be the server's answer to it: a whole reply
// with nothing after it. More bytes behind it, already waiting or dropped by libcurl as excess
// (the connection is gone though the reply neither ended it nor said so), mean the server sent
// more replies than it was asked for, and this one may be an earlier request's extra.
bool IsAnswerOfItsOwn(CURL* handle, CURLcode result, const TTransfer& transfer)
{
    if (result != CURLE_OK)
        return transfer.HeadersComplete;
    switch (StateOf(KeptSocket(handle))) {
    case TConnectionState::None:
        return transfer.ServerCloses || !transfer.LengthKnown;
    case TConnectionState::UnreadBytes:
        return false;
    case TConnectionState::Idle:
    case TConnectionState::ClosedByPeer:
        break;
    }
    return true;
}

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The proxy the system names for a scheme: the "<scheme>_proxy" environment variable, lower-cased;
// from a list such as "http=p1:80;https=p2:443" the entry of that scheme. Empty means none.
std::optional<QString> SystemHttpProxy(const QString& scheme)
{
    QString text = qEnvironmentVariable(qPrintable(scheme + QStringLiteral("_proxy")));
    for (QChar& c : text)
        if (c >= u'A' && c <= u'Z')
            c = c.toLower();
    const QString key = scheme + u'=';
    if (const qsizetype at = text.indexOf(key); at >= 0) {
        text = text.mid(at + key.size());
        const qsizetype end = text.contains(u';') ? text.indexOf(u';') : text.indexOf(u' ');
        if (end >= 0)
            text.truncate(end);
    }
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

THttpOptions THttpOptions::FromEnvironment()
{
    const THttpOptions defaults;
    // libcurl's own order: no_proxy first, then NO_PROXY.
    const char* noProxy = qEnvironmentVariableIsSet("no_proxy") ? "no_proxy" : "NO_PROXY";
    return {.StallSeconds = PositiveEnvironmentValue("TVLISTOR_HTTP_STALL_SECONDS", defaults.StallSeconds),
            .TotalSeconds = PositiveEnvironmentValue("TVLISTOR_HTTP_TIMEOUT_SECONDS", defaults.TotalSeconds),
            .MaxReplyMB = PositiveEnvironmentValue("TVLISTOR_HTTP_MAX_REPLY_MB", defaults.MaxReplyMB),
            .Proxy = SystemHttpProxy(QStringLiteral("http")),
            .NoProxy = qgetenv(noProxy)};
}

QByteArray HttpGet(const QString& url, const THttpOptions& options, const std::atomic<bool>* stop)
{
    THttpSession session(options);
    return session.Get(url, stop);
}

THttpSession::THttpSession(THttpOptions options) : FOptions(std::move(options)) {}
THttpSession::~THttpSession() = default;

void THttpSession::THandleCleanup::operator()(void* handle) const { curl_easy_cleanup(handle); }

QByteArray THttpSession::Get(const QString& url, const std::atomic<bool>* stop)
{
    InitCurlOnce();
    QByteArray address = url.toLocal8Bit();
    if (!address.toLower().contains("http://"))
        address.prepend("http://");

    std::unique_ptr<curl_slist, TCurlCleanup> headers(curl_slist_append(nullptr, "Cache-Control: no-cache"));
    headers.reset(curl_slist_append(headers.release(), "Pragma: no-cache"));

    const long totalSeconds = FOptions.TotalSeconds;
    const long maxReplyMB = FOptions.MaxReplyMB;
    TLimits limits{.Stop = stop,
                   .Abandoned = &FAbandoned,
                   .Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(totalSeconds),
                   .MaxBytes = static_cast<qsizetype>(maxReplyMB) * 1024 * 1024};
    TTransfer transfer;
    // The proxy text is a proxy list, whose entries for other schemes ("ftp=f:21") leave http
    // without a proxy. Given no proxy, libcurl would read http_proxy itself and take a list such as
    // "http=;https=p:1" whole for a host name: no http proxy means a direct connection. Proxy and
    // no_proxy are always given, so libcurl reads neither from the environment itself.
    const std::optional<QString>& proxy = FOptions.Proxy;
    const QByteArray proxyText = proxy && !proxy->contains(u'=') ? proxy->toLocal8Bit() : QByteArray("");

    // Redirects are followed here, not by libcurl, which drops the body of a redirect it then
    // cannot follow: any 302 not followed is the final reply, and its body the result. Each request
    // starts from a reset handle, so nothing of one request carries over to the next but the open
    // connection.
    const TUrl first = ParseUrl(address.constData());
    QByteArray target = address;
    CURLcode result;
    bool connected = false;
    long newConnections = 0;
    for (int redirects = 0;;) {
        RetireUnsoundConnection();
        if (!FHandle)
            FHandle.reset(curl_easy_init());
        if (!FHandle)
            RaiseGetError({.Step = TGetStep::Open, .CurlCode = CURLE_FAILED_INIT, .Address = ServerAddress(address)});
        CURL* h = FHandle.get();
        curl_easy_reset(h);
        curl_easy_setopt(h, CURLOPT_USERAGENT, AgentName);
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
        // More than one method: libcurl sends nothing until the server's challenge names one.
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST);
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
        // Under one byte a second for the whole bound is a stalled server.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, FOptions.StallSeconds);
        // Time-outs by signal are unsafe with threads.
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        // Only the last connection stays open, the one RetireUnsoundConnection looks at.
        curl_easy_setopt(h, CURLOPT_MAXCONNECTS, 1L);
        const long freshOnly = FKeepConnections ? 0L : 1L;
        curl_easy_setopt(h, CURLOPT_FORBID_REUSE, freshOnly);
        curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, freshOnly);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, ReceiveHeader);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, ReceiveBody);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, CheckLimits);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &limits);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_PROXY, proxyText.constData());
        curl_easy_setopt(h, CURLOPT_NOPROXY, FOptions.NoProxy.constData());
        curl_easy_setopt(h, CURLOPT_URL, target.constData());
        transfer = TTransfer();
        transfer.Limits = &limits;
        result = curl_easy_perform(h);
        RaiseIfLimitReached(limits, totalSeconds, maxReplyMB, target);
        newConnections = 0;
        curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &newConnections);
        char* peer = nullptr;
        connected = curl_easy_getinfo(h, CURLINFO_PRIMARY_IP, &peer) == CURLE_OK && peer != nullptr && *peer != '\0';
        // On a kept connection, a reply the server cannot have sent for this request (it came with or
        // before more than one reply, or was no reply at all) is asked for again on a fresh
        // connection; the server that sent it gets a fresh connection for every later request.
        if (newConnections == 0 && connected && !IsAnswerOfItsOwn(h, result, transfer)) {
            FKeepConnections = false;
            continue;
        }
        const std::optional<QByteArray> next = result == CURLE_OK && transfer.HeadersComplete
                                                   ? RedirectTarget(h, transfer.Status, first.get())
                                                   : std::nullopt;
        if (!next)
            break;
        if (redirects == MaxRedirects)
            RaiseGetError({.Step = TGetStep::Reply, .CurlCode = CURLE_TOO_MANY_REDIRECTS, .Address = ServerAddress(target)});
        ++redirects;
        target = *next;
    }
    FLastAnswerOnKeptConnection = connected && newConnections == 0;
    if (!transfer.HeadersComplete) {
        // Something came that is not an HTTP reply: the server answered, so "no reply" would be untrue.
        const bool garbled = connected && (result == CURLE_UNSUPPORTED_PROTOCOL || result == CURLE_WEIRD_SERVER_REPLY);
        RaiseGetError({.Step = garbled ? TGetStep::Protocol : TGetStep::Reply, .CurlCode = result, .Address = ServerAddress(target)});
    }
    if (transfer.Status != 200 && transfer.Status != 302)
        RaiseGetError({.Step = TGetStep::Status, .CurlCode = result, .HttpStatus = transfer.Status, .Address = ServerAddress(target)});
    // A body that broke off would pass the lenient parser when cut after a closing tag.
    if (result != CURLE_OK)
        RaiseGetError({.Step = TGetStep::Read, .CurlCode = result, .Address = ServerAddress(target)});
    return transfer.Body;
}

void THttpSession::RetireUnsoundConnection()
{
    if (!FHandle)
        return;
    const curl_socket_t socket = KeptSocket(FHandle.get());
    // A reply that arrives after the next request went out cannot be told from that request's
    // answer, so before the first reuse the server gets a moment to show whether it sends what
    // nobody asked for; one that does so after every reply is caught here, before any harm.
    if (socket != CURL_SOCKET_BAD && !FServerKeptQuiet) {
        pollfd wait{.fd = socket, .events = POLLIN, .revents = 0};
        FServerKeptQuiet = poll(&wait, 1, FirstReuseQuietMilliseconds(FHandle.get())) == 0;
    }
    const TConnectionState state = StateOf(socket);
    if (state == TConnectionState::None || state == TConnectionState::Idle)
        return;
    // The server answers only what it is asked: bytes waiting now came unasked.
    if (state == TConnectionState::UnreadBytes)
        FKeepConnections = false;
    // A new handle closes the old one's connection; nothing else of it outlives a request.
    FHandle.reset();
}
