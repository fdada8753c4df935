#include "server/HttpGet.h"

#include "base/Exceptions.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

namespace {

constexpr long ConnectTimeoutSeconds = 60;
constexpr long DefaultStallSeconds = 30;
constexpr long MaxRedirects = 10;
constexpr const char* AgentName = "Kelvo";

long StallSeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("TVLISTOR_HTTP_STALL_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : DefaultStallSeconds;
}

// What has arrived of the response being read. A request answered by a challenge or a redirect
// gets several responses; only the last one counts, so each status line starts afresh.
struct TTransfer {
    QByteArray Body;
    long Status = 0;
    bool Redirected = false;
    // The last response's header block has arrived and no redirect follows it.
    bool HeadersComplete = false;
};

// The statuses libcurl follows when they carry a Location.
bool IsFollowedRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::size_t ReceiveHeader(char* data, std::size_t size, std::size_t count, void* context)
{
    auto& transfer = *static_cast<TTransfer*>(context);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        transfer = TTransfer();
        const std::size_t blank = line.find(' ');
        if (blank != std::string_view::npos)
            transfer.Status = std::strtol(line.data() + blank + 1, nullptr, 10);
    } else if (QByteArray::fromRawData(line.data(), std::min<qsizetype>(line.size(), 9)).toLower() == "location:") {
        transfer.Redirected = IsFollowedRedirect(transfer.Status);
    } else if (line == "\r\n" || line == "\n") {
        transfer.HeadersComplete = !transfer.Redirected;
    }
    return size * count;
}

std::size_t ReceiveBody(char* data, std::size_t size, std::size_t count, void* context)
{
    static_cast<TTransfer*>(context)->Body.append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

struct TCurlCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

void RaiseGetError(const QString& what, long code)
{
    throw Exception(QStringLiteral("Get Error: %1 failed. GetLastError = %2").arg(what).arg(code));
}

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

QByteArray HttpGet(const QString& url)
{
    InitCurlOnce();
    QByteArray address = url.toLocal8Bit();
    if (!address.toLower().contains("http://"))
        address.prepend("http://");
    const std::optional<QString> proxy = SystemHttpProxy(QStringLiteral("http"));

    const std::unique_ptr<CURL, TCurlCleanup> handle(curl_easy_init());
    if (!handle)
        RaiseGetError(QStringLiteral("InternetOpen"), CURLE_FAILED_INIT);
    std::unique_ptr<curl_slist, TCurlCleanup> headers(curl_slist_append(nullptr, "Cache-Control: no-cache"));
    headers.reset(curl_slist_append(headers.release(), "Pragma: no-cache"));

    TTransfer transfer;
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, address.constData());
    curl_easy_setopt(h, CURLOPT_USERAGENT, AgentName);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    // More than one method: libcurl sends nothing until the server's challenge names one.
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, MaxRedirects);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    // Under one byte a second for the whole bound is a stalled server.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, StallSeconds());
    // Time-outs by signal are unsafe with threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, ReceiveHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, ReceiveBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    const QByteArray proxyText = proxy ? proxy->toLocal8Bit() : QByteArray();
    if (proxy)
        curl_easy_setopt(h, CURLOPT_PROXY, proxyText.constData());

    const CURLcode result = curl_easy_perform(h);
    if (!transfer.HeadersComplete)
        RaiseGetError(QStringLiteral("HttpQueryInfo"), result);
    if (transfer.Status != 200 && transfer.Status != 302)
        RaiseGetError(QString::number(transfer.Status), result);
    // A body that broke off would pass the lenient parser when cut after a closing tag.
    if (result != CURLE_OK)
        RaiseGetError(QStringLiteral("InternetReadFile"), result);
    return transfer.Body;
}
