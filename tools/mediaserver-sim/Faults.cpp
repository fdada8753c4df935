/*
 * Parses fault specifications into TFault records and matches them against requests. ParseFault
 * splits the text at the first '=' that starts an action, turns the part before it into a path and
 * required query pairs, and hands each comma-separated action to ApplyAction. ApplyAction fills
 * the matching fields or throws std::invalid_argument with the reason. Matches then compares a
 * request's path and query with the record.
 */
#include "Faults.h"

#include <charconv>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace {

template <class Number>
Number ParseNumber(const std::string& text, const std::string& action)
{
    Number value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "5x" or an empty value throws, and the message names the
    // action it came from.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw std::invalid_argument("bad number \"" + text + "\" in " + action);
    return value;
}

void ApplyAction(TFault& fault, const std::string& action)
{
    // The name runs up to the first colon and the argument is all the rest, so an argument may
    // hold colons: "redirect:a:b" gives RedirectTo "a:b".
    const std::size_t colon = action.find(':');
    const std::string name = action.substr(0, colon);
    const bool hasArgument = colon != std::string::npos;
    const std::string argument = hasArgument ? action.substr(colon + 1) : std::string();
    const auto needArgument = [&] {
        if (!hasArgument)
            throw std::invalid_argument(name + " needs a value");
    };
    if (name == "status") {
        needArgument();
        fault.Status = ParseNumber<int>(argument, action);
        // Only three-digit codes are accepted, so status:42 throws.
        if (*fault.Status < 100 || *fault.Status > 999)
            throw std::invalid_argument("status out of range in " + action);
    } else if (name == "delay") {
        needArgument();
        fault.DelayMs = ParseNumber<int>(argument, action);
    } else if (name == "drip") {
        // drip does not go through needArgument. A missing or slash-less argument fails here, with
        // its own message.
        const std::size_t slash = argument.find('/');
        if (slash == std::string::npos)
            throw std::invalid_argument("drip needs BYTES/MS");
        fault.DripBytes = ParseNumber<std::size_t>(argument.substr(0, slash), action);
        fault.DripMs = ParseNumber<int>(argument.substr(slash + 1), action);
        // Zero bytes per piece is refused, since StreamsBody would not count it as dripping.
        if (fault.DripBytes == 0)
            throw std::invalid_argument("drip needs at least one byte per piece");
    } else if (name == "cut") {
        needArgument();
        fault.CutAfter = ParseNumber<std::size_t>(argument, action);
    } else if (name == "reset") {
        // Without a value, the reset comes before the first body byte.
        fault.ResetAfter = hasArgument ? ParseNumber<std::size_t>(argument, action) : 0;
    } else if (name == "empty") {
        fault.Empty = true;
    } else if (name == "malformed") {
        fault.Malformed = true;
    } else if (name == "redirect") {
        needArgument();
        fault.RedirectTo = argument;
    } else if (name == "final302") {
        fault.Final302 = true;
    } else if (name == "endless") {
        fault.Endless = true;
    } else {
        // An empty action, as between two commas, also ends up here, with an empty name.
        throw std::invalid_argument("unknown fault \"" + name + "\"");
    }
}

bool StartsWithAction(std::string_view text)
{
    // A name counts only when the text ends after it or a ':' or ',' follows, so "statuses" does
    // not start the actions.
    for (const std::string_view name :
         {"status", "delay", "drip", "cut", "reset", "empty", "malformed", "redirect", "final302", "endless"}) {
        if (text.substr(0, name.size()) == name
            && (text.size() == name.size() || text[name.size()] == ':' || text[name.size()] == ','))
            return true;
    }
    return false;
}

} // namespace

bool TFault::Matches(const std::string& path, const std::multimap<std::string, std::string>& query) const
{
    // The path must match exactly, but the request may carry parameters the fault does not name.
    if (path != Path)
        return false;
    // Each required pair needs some value under its name that equals it; with repeated names, one
    // match is enough. An empty Query matches any query on the path.
    for (const auto& [name, value] : Query) {
        const auto [first, last] = query.equal_range(name);
        bool found = false;
        for (auto it = first; it != last && !found; ++it)
            found = it->second == value;
        if (!found)
            return false;
    }
    return true;
}

TFault ParseFault(const std::string& text)
{
    // Both the path's query and a redirect target may hold "=", so the actions start at the first
    // "=" that is followed by an action's name.
    std::size_t equals = text.find('=');
    // Example: in "api/epg.html?lvl=2=status:500", the '=' before "2" is skipped and the text
    // splits at the one before "status".
    while (equals != std::string::npos && !StartsWithAction(std::string_view(text).substr(equals + 1)))
        equals = text.find('=', equals + 1);
    // An '=' at position 0 leaves no path, so it is refused like a text with no action.
    if (equals == std::string::npos || equals == 0)
        throw std::invalid_argument("expected PATH=ACTION in \"" + text + "\"");
    TFault fault;
    std::string target = text.substr(0, equals);
    // One leading slash is dropped so that the path compares equal to request paths, which carry
    // none.
    if (!target.empty() && target.front() == '/')
        target.erase(0, 1);
    const std::size_t question = target.find('?');
    fault.Path = target.substr(0, question);
    if (question != std::string::npos) {
        std::istringstream pairs(target.substr(question + 1));
        for (std::string pair; std::getline(pairs, pair, '&');) {
            const std::size_t sign = pair.find('=');
            // Each pair needs a '='. The empty pair that "&&" produces throws as well.
            if (sign == std::string::npos)
                throw std::invalid_argument("expected NAME=VALUE in \"" + pair + "\"");
            fault.Query.emplace_back(pair.substr(0, sign), pair.substr(sign + 1));
        }
    }
    std::istringstream actions(text.substr(equals + 1));
    // Actions are applied in order, so a later action of the same kind overwrites the earlier
    // value.
    for (std::string action; std::getline(actions, action, ',');)
        ApplyAction(fault, action);
    return fault;
}
