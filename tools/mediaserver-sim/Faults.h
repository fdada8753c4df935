#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One --fault: which requests it hits and what goes wrong with their replies.
struct TFault {
    // Request path without the leading "/", and query values the request must carry.
    std::string Path;
    std::vector<std::pair<std::string, std::string>> Query;

    std::optional<int> Status;
    int DelayMs = 0;
    std::size_t DripBytes = 0;
    int DripMs = 0;
    std::optional<std::size_t> CutAfter;   // Content-Length promises more than is sent
    std::optional<std::size_t> ResetAfter; // the connection is reset after that many body bytes
    bool Empty = false;
    bool Malformed = false;
    std::optional<std::string> RedirectTo;
    bool Final302 = false;
    // The body never ends: chunked, the reply's text over and over (in drip pieces when dripping).
    bool Endless = false;

    bool Matches(const std::string& path, const std::multimap<std::string, std::string>& query) const;
    // Body cut, reset or dripped: the reply has to be written piece by piece.
    bool StreamsBody() const { return DripBytes > 0 || CutAfter || ResetAfter || Endless; }
};

// "PATH[?NAME=VALUE&...]=ACTION[,ACTION...]"; throws std::invalid_argument with the reason.
TFault ParseFault(const std::string& text);

// A reply the lenient parser must reject: an attribute list broken off by the next tag.
inline const std::string MalformedReply =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<epg Ver=\"1\">\r\n"
    " <programme start=\"20131027013000\" <title>broken</title>\r\n</epg>\r\n";
