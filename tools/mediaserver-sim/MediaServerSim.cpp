/*
 * An HTTP server on httplib that answers GET requests from a reply source after checking
 * credentials, and bends chosen replies by the configured faults. Each request first passes the
 * pre-routing handler, which logs it and notes its connection (or answers the connection count),
 * then Serve, which checks credentials, hands stream paths to ServeStream, applies a matching
 * fault's delay or redirect, takes the body from Route and lets the fault reshape status and body.
 * Faulted bodies leave through content providers that drip, cut, reset or repeat them. A
 * process-wide stop flag lets Stop wake every sleeping delay, drip and stream at once.
 */
#include "MediaServerSim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <linux/sockios.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <limits>
#include <thread>

namespace {

// Shared by every server object in the process, not held per instance; Stopping is never cleared,
// so once set every later SleepUnlessStopping returns false at once.
std::mutex StopLock;
std::condition_variable StopSignal;
bool Stopping = false;

constexpr const char* XmlType = "text/xml; charset=utf-8";

// Port in host order for IPv4 and IPv6; -1 for any other family, so a socket of another kind never
// matches a request's port.
int PortOf(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// httplib does not hand out the socket of a request, so it is found by its port pair. Waiting for
// the send queue to drain first makes the client see every byte sent before the reset arrives.
void ResetConnection(int localPort, int remotePort)
{
    // Walks every open descriptor of the process; a name that is not a number leaves fd at -1, and
    // a descriptor that is not a connected socket fails getsockname or getpeername, so both are
    // skipped.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        int fd = -1;
        const std::string name = entry.path().filename().string();
        std::from_chars(name.data(), name.data() + name.size(), fd);
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localSize = sizeof local;
        socklen_t peerSize = sizeof peer;
        if (fd < 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0
            || getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 || PortOf(local) != localPort
            || PortOf(peer) != remotePort)
            continue;
        // At most 100 polls 10 ms apart, so a reset waits about a second at most for the queue to
        // drain; a failing ioctl ends the wait at once.
        for (int wait = 0; wait < 100; ++wait) {
            int unsent = 0;
            if (ioctl(fd, SIOCOUTQ, &unsent) != 0 || unsent == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Disconnecting a connected TCP socket sends RST instead of FIN.
        sockaddr unspecified{};
        unspecified.sa_family = AF_UNSPEC;
        // Only the first socket matching both ports is reset; the result of connect is not
        // checked.
        connect(fd, &unspecified, sizeof unspecified);
        return;
    }
}

// Only a whole decimal string is a number: "-3" gives -3, while "", "12x" or a value beyond the
// int64 range give nullopt.
std::optional<std::int64_t> ParseInteger(const std::string& text)
{
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool IsInternalHeader(const std::string& name)
{
    // httplib files the connection's addresses among the request headers.
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// Every channel="..." of a reply's programmes made to say value.
void ReplaceChannelAttributes(std::string& reply, const std::string& value)
{
    static constexpr std::string_view name = " channel=\"";
    // The search resumes at the start of the new value, so each attribute is rewritten once; e.g.
    // value "432" turns channel="12.3" into channel="432". An opening quote with no closing one
    // ends the scan and leaves the rest unchanged.
    for (std::size_t at = reply.find(name); at != std::string::npos; at = reply.find(name, at)) {
        at += name.size();
        const std::size_t end = reply.find('"', at);
        if (end == std::string::npos)
            return;
        reply.replace(at, end - at, value);
    }
}

} // namespace

// The predicate makes this return false at once when Stopping was set before the call, and true
// only when the whole time passed without a stop.
bool SleepUnlessStopping(int milliseconds)
{
    std::unique_lock lock(StopLock);
    return !StopSignal.wait_for(lock, std::chrono::milliseconds(milliseconds), [] { return Stopping; });
}

TMediaServerSim::TMediaServerSim(std::unique_ptr<TReplySource> replies, TAuth auth, std::vector<TFault> faults,
                                 std::FILE* log)
    : FReplies(std::move(replies))
    , FAuth(std::move(auth))
    , FFaults(std::move(faults))
    , FLog(log)
{
    // A grab sends all its requests over one connection: no cap on the requests a connection
    // carries, and each reply leaves at once instead of waiting (Nagle) for the client to
    // acknowledge its header part. An idle connection must not hold up a stop for long.
    FServer.set_keep_alive_max_count(std::numeric_limits<std::size_t>::max());
    FServer.set_tcp_nodelay(true);
    FServer.set_keep_alive_timeout(1);
    // Runs before routing for every request: it always logs, then Handled ends the request here
    // with the connection count for /sim/connections, while Unhandled passes any other request on
    // to the GET route below.
    FServer.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        Log(request);
        return CountConnection(request, response) ? httplib::Server::HandlerResponse::Handled
                                                  : httplib::Server::HandlerResponse::Unhandled;
    });
    FServer.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Serve(request, response);
    });
}

int TMediaServerSim::Bind(const std::string& address, int port)
{
    // httplib's bind_to_any_port already yields the chosen port or -1, so only the fixed port
    // needs its success turned into a port number.
    if (port == 0)
        return FServer.bind_to_any_port(address);
    return FServer.bind_to_port(address.c_str(), port) ? port : -1;
}

bool TMediaServerSim::Run()
{
    const bool served = FServer.listen_after_bind();
    // Set whether listening succeeded or not, so a Stop waiting for the loop to start stops
    // waiting once Run has returned.
    FRunEnded = true;
    return served;
}

void TMediaServerSim::Stop()
{
    {
        std::lock_guard lock(StopLock);
        Stopping = true;
    }
    StopSignal.notify_all();
    // The library ignores a stop that comes before its listening loop runs, and the loop would
    // then serve for ever: a signal right after start-up must wait for the loop.
    while (!FServer.is_running() && !FRunEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    FServer.stop();
}

void TMediaServerSim::Log(const httplib::Request& request)
{
    // The whole entry (request line, headers, blank line) is built first and written in one call
    // under the lock with a flush, so entries of concurrent requests never interleave and each
    // reaches the log at once.
    std::string entry = request.method + " " + request.target + " " + request.version + "\n";
    for (const auto& [name, value] : request.headers) {
        if (IsInternalHeader(name))
            continue;
        const bool secret = strcasecmp(name.c_str(), "Authorization") == 0;
        entry += name + ": " + (secret ? MaskedAuthorization(value) : value) + "\n";
    }
    entry += "\n";
    std::lock_guard lock(FLogLock);
    std::fputs(entry.c_str(), FLog);
    std::fflush(FLog);
}

bool TMediaServerSim::CountConnection(const httplib::Request& request, httplib::Response& response)
{
    // A connection is known by client address and port; the set keeps each once, so a keep-alive
    // connection with many requests counts one. The /sim/connections request itself is never
    // counted.
    const std::lock_guard lock(FConnectionsLock);
    if (request.path != "/sim/connections") {
        FConnections.insert(request.remote_addr + " " + std::to_string(request.remote_port));
        return false;
    }
    response.set_content(std::to_string(FConnections.size()) + "\n", "text/plain");
    return true;
}

std::optional<std::string> TMediaServerSim::Route(const std::string& path, const httplib::Request& request) const
{
    // Paths come without their leading slash; nullopt makes Serve answer 404. The version override
    // wins over the source, favourites need file=favourites.xml exactly, and the channel list is
    // filtered by the request's parameters.
    if (path == "api/version.html")
        return FVersionReply ? FVersionReply : FReplies->Version();
    if (path == "api/getconfigfile.html")
        return request.get_param_value("file") == "favourites.xml" ? FReplies->Favourites() : std::nullopt;
    if (path == "api/getchannelsxml.html") {
        const auto list = FReplies->Channels();
        return list ? std::optional(ChannelListFor(*list, request.params)) : std::nullopt;
    }
    if (path == "api/epg.html") {
        // A channel parameter that is missing or not a whole number gives 404; start and end are
        // read only when present.
        const auto channel = ParseInteger(request.get_param_value("channel"));
        if (!channel)
            return std::nullopt;
        TEpgQuery query;
        query.Channel = static_cast<std::uint64_t>(*channel);
        if (request.has_param("start"))
            query.Start = ParseDayNumber(request.get_param_value("start"));
        if (request.has_param("end"))
            query.End = ParseDayNumber(request.get_param_value("end"));
        std::string reply = FReplies->Epg(query);
        // The channel of each programme becomes the decimal request number, e.g.
        // channel=432908518542747709 yields channel="432908518542747709", in place of the EPG id
        // the source wrote.
        if (FEchoRequestNumbers)
            ReplaceChannelAttributes(reply, std::to_string(query.Channel));
        return reply;
    }
    return ClientDocument(path);
}

const TFault* TMediaServerSim::FaultFor(const std::string& path, const httplib::Request& request) const
{
    // The first fault in the configured order that matches wins; later faults for the same request
    // are never applied.
    for (const TFault& fault : FFaults)
        if (fault.Matches(path, request.params))
            return &fault;
    return nullptr;
}

void TMediaServerSim::Serve(const httplib::Request& request, httplib::Response& response) const
{
    // Credentials are checked before streams and faults, so an unauthenticated request never
    // triggers a delay, redirect or stream.
    if (!FAuth.Accepts(request.method, request.target, request.get_header_value("Authorization"))) {
        response.status = 401;
        response.set_header("WWW-Authenticate", FAuth.Challenge());
        response.set_content("401 Unauthorized\r\n", "text/plain");
        return;
    }
    // One leading slash is stripped so routes and fault paths compare against forms like
    // "api/epg.html".
    const std::string path = request.path.substr(request.path.starts_with('/') ? 1 : 0);
    // Stream paths skip faults and Route entirely.
    if (const auto channel = StreamChannel(path, request.params)) {
        ServeStream(*channel, response);
        return;
    }
    const TFault* fault = FaultFor(path, request);
    // A delay cut short by Stop answers 503 with no body.
    if (fault && fault->DelayMs > 0 && !SleepUnlessStopping(fault->DelayMs)) {
        response.status = 503;
        return;
    }
    if (fault && fault->RedirectTo) {
        const std::string& to = *fault->RedirectTo;
        response.status = 302;
        // A target without "://" is a path on this server: "api/version.html" becomes
        // "/api/version.html"; a full URL is sent as given.
        response.set_header("Location", to.find("://") == std::string::npos ? "/" + to : to);
        response.set_content("moved\r\n", "text/plain");
        return;
    }

    std::optional<std::string> body = Route(path, request);
    response.status = body ? 200 : 404;
    if (!body)
        body = "404 Not Found\r\n";
    // The order sets precedence: malformed replaces an emptied body, and an explicit status
    // overrides final302. The 404 text is reshaped like any other body.
    if (fault) {
        if (fault->Empty)
            body->clear();
        if (fault->Malformed)
            body = MalformedReply;
        if (fault->Final302)
            response.status = 302;
        if (fault->Status)
            response.status = *fault->Status;
    }
    // These statuses never carry a body.
    if (response.status < 200 || response.status == 204 || response.status == 304)
        return;
    // Only faults that stream the body use a provider; every other reply is set whole.
    if (fault && fault->StreamsBody())
        StreamBody(request, *fault, std::move(*body), response);
    else
        response.set_content(*body, XmlType);
}

void TMediaServerSim::StreamBody(const httplib::Request& request, const TFault& fault, std::string body,
                                 httplib::Response& response) const
{
    if (fault.Endless) {
        StreamEndlessBody(fault, std::move(body), response);
        return;
    }
    const auto data = std::make_shared<const std::string>(std::move(body));
    // The bytes actually sent are the least of body size, cut and reset point. E.g. a 1000-byte
    // body with cut:300 and drip:100/50 announces 1000 bytes, writes 100 at offsets 0, 100 and
    // 200, pausing 50 ms before the last two, then closes at offset 300 with 700 bytes missing;
    // with reset the connection is reset there instead.
    const std::size_t limit = std::min({data->size(), fault.CutAfter.value_or(data->size()),
                                        fault.ResetAfter.value_or(data->size())});
    const std::size_t piece = fault.DripBytes > 0 ? fault.DripBytes : data->size();
    const int pause = fault.DripMs;
    const bool reset = fault.ResetAfter.has_value();
    const int localPort = request.local_port;
    const int remotePort = request.remote_port;
    // Content-Length always announces the whole body, so a cut or reset is a broken reply.
    response.set_content_provider(
        data->size(), XmlType,
        [data, limit, piece, pause, reset, localPort, remotePort](std::size_t offset, std::size_t,
                                                                   httplib::DataSink& sink) {
            // httplib passes the number of bytes already written as offset; returning false ends
            // the reply short of its announced length.
            if (offset >= limit) {
                if (reset)
                    ResetConnection(localPort, remotePort);
                return false;
            }
            // No pause before the first piece; a stop during a pause ends the body there.
            if (offset > 0 && pause > 0 && !SleepUnlessStopping(pause))
                return false;
            return sink.write(data->data() + offset, std::min(piece, limit - offset));
        });
}

void TMediaServerSim::StreamEndlessBody(const TFault& fault, std::string body, httplib::Response& response) const
{
    // A single space stands in for an empty body so the modulo below has a non-zero divisor and
    // every chunk grows.
    if (body.empty())
        body = " ";
    const auto data = std::make_shared<const std::string>(std::move(body));
    const std::size_t piece = fault.DripBytes > 0 ? fault.DripBytes : 64 * 1024;
    const int pause = fault.DripMs;
    response.set_chunked_content_provider(
        XmlType, [data, piece, pause, sent = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
            if (sent > 0 && pause > 0 && !SleepUnlessStopping(pause))
                return false;
            std::string chunk;
            while (chunk.size() < piece) {
                // Chunks wrap round the body: for body "abc" and piece 5 the first chunk is
                // "abcab"; sent is then 5, so the next starts at 5 % 3 = 2 and is "cabca".
                const std::size_t at = (sent + chunk.size()) % data->size();
                chunk.append(*data, at, std::min(piece - chunk.size(), data->size() - at));
            }
            sent += chunk.size();
            return sink.write(chunk.data(), chunk.size());
        });
}

void TMediaServerSim::AnswerOtherClients(std::optional<std::string> versionReply, std::string streamClip)
{
    FVersionReply = std::move(versionReply);
    // An empty clip leaves FStreamClip as it was, which is null unless set earlier, and
    // ServeStream then answers 404.
    if (!streamClip.empty())
        FStreamClip = std::make_shared<const std::string>(std::move(streamClip));
}

void TMediaServerSim::ServeStream(const std::string& channelId, httplib::Response& response) const
{
    const auto list = FReplies->Channels();
    // 404 unless a clip is set, the source has a channel list and that list holds the requested
    // ID.
    if (!FStreamClip || !list || !ChannelListHasId(*list, channelId)) {
        response.status = 404;
        response.set_content("404 Not Found\r\n", "text/plain");
        return;
    }
    // A live stream: the clip over and over at the pace it plays, two ahead so a player starts at
    // once, until the client leaves or the server stops.
    response.set_chunked_content_provider(
        "video/mp2t", [clip = FStreamClip, sent = 0](std::size_t, httplib::DataSink& sink) mutable {
            // sent counts clips written: the first two go out at once, each later one waits one
            // clip length (2000 ms), so the stream stays two clips ahead of playback; a stop ends
            // it.
            if (sent >= 2 && !SleepUnlessStopping(StreamClipMs))
                return false;
            ++sent;
            return sink.write(clip->data(), clip->size());
        });
}
