/*
 * Serves replies read from a data folder: the version, favourites and channel documents when
 * present, and EPG replies built from sample files that epg.map assigns to channel keys. Each
 * sample is cut once into a head, its programme elements with their start and stop times, and a
 * tail. Reply puts these back together, keeping only the programmes that overlap the query's time
 * range. When the replies are loaded with today set, the sample is moved by whole days relative to
 * the load time and repeated day after day, with the stamps of every copy rewritten.
 */
#include "Replies.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

std::string EmptyEpgReply() { return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<epg Ver=\"1\">\r\n</epg>\r\n"; }

std::string ReadWholeFile(const fs::path& path)
{
    // Binary mode passes the text, line endings included, through unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

std::optional<std::string> ReadIfPresent(const fs::path& path)
{
    // A missing file is not an error; only a file that exists but cannot be read throws.
    if (!fs::exists(path))
        return std::nullopt;
    return ReadWholeFile(path);
}

// Where the value of name="..." sits inside one start tag, or npos.
std::pair<std::size_t, std::size_t> AttributeValue(const std::string& tag, std::string_view name)
{
    // The leading space keeps a longer name that ends in the same letters, such as restart=, from
    // matching start=.
    const std::string key = " " + std::string(name) + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string::npos)
        return {std::string::npos, 0};
    const std::size_t first = at + key.size();
    const std::size_t last = tag.find('"', first);
    if (last == std::string::npos)
        return {std::string::npos, 0};
    return {first, last - first};
}

std::optional<CivilSeconds> StampAttribute(const std::string& tag, std::string_view name)
{
    const auto [first, size] = AttributeValue(tag, name);
    if (first == std::string::npos)
        return std::nullopt;
    return ParseStamp(std::string_view(tag).substr(first, size));
}

void ShiftStampAttribute(std::string& programme, std::string_view name, CivilSeconds by)
{
    // Offsets found in the tag are valid in the programme text because the tag is its prefix from
    // position 0.
    const std::size_t tagEnd = programme.find('>');
    const std::string tag = programme.substr(0, tagEnd);
    const auto [first, size] = AttributeValue(tag, name);
    if (first == std::string::npos)
        return;
    // The tag is searched again on every call, so the second attribute is found correctly even if
    // the first replacement changed the text's length.
    if (const auto stamp = ParseStamp(std::string_view(tag).substr(first, size)))
        programme.replace(first, size, FormatStamp(*stamp + by));
}

std::string Trim(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

TEpgSample::TEpgSample(std::string text)
{
    static constexpr std::string_view open = "<programme";
    static constexpr std::string_view close = "</programme>";
    // Everything before the first programme is the head. With no programme at all, the whole text
    // is the head and nothing else is parsed.
    std::size_t at = text.find(open);
    FHead = text.substr(0, at);
    while (at != std::string::npos) {
        std::size_t end = text.find(close, at);
        if (end == std::string::npos)
            throw std::runtime_error("a programme element is not closed");
        // A programme's text runs up to the next non-blank character, so the whitespace after it
        // stays with it.
        end = text.find_first_not_of(" \t\r\n", end + close.size());
        TProgramme programme;
        programme.Text = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const std::string tag = programme.Text.substr(0, programme.Text.find('>'));
        programme.Start = StampAttribute(tag, "start");
        programme.Stop = StampAttribute(tag, "stop");
        FProgrammes.push_back(std::move(programme));
        // The first non-blank text that is not another programme, or the end of the text, starts
        // the tail. Programmes therefore have to follow one another directly.
        if (end == std::string::npos || text.compare(end, open.size(), open) != 0) {
            FTail = end == std::string::npos ? std::string() : text.substr(end);
            break;
        }
        at = end;
    }
}

CivilSeconds TEpgSample::ShiftAfter(CivilSeconds reference) const
{
    // With no programmes, or no stop on the first one, there is nothing to anchor to, so the shift
    // is zero.
    if (FProgrammes.empty() || !FProgrammes.front().Stop)
        return 0;
    const CivilSeconds behind = reference - *FProgrammes.front().Stop;
    // Gives the smallest whole-day shift that puts the first stop strictly after reference. A stop
    // at day 0 02:00 and a reference at day 5 01:00 give behind = 4 d 23 h, which floors to 4, so
    // the shift is 5 days and the stop lands at day 5 02:00. A reference before the stop gives
    // zero or a negative shift.
    return (FloorTo(behind, SecondsPerDay) / SecondsPerDay + 1) * SecondsPerDay;
}

std::string TEpgSample::Reply(const TEpgQuery& query, CivilSeconds shift, bool days) const
{
    std::string reply = FHead;
    // A year at most, whatever end= says.
    const int copies = days && query.End && !FProgrammes.empty() && FProgrammes.front().Start
        ? static_cast<int>(std::clamp<CivilSeconds>((*query.End - *FProgrammes.front().Start - shift) / SecondsPerDay + 1, 1, 366))
        : 1;
    // There is one copy per day from the shifted first start to end=, each moved one more day.
    // With end= 2.5 days after that start, 2 + 1 = 3 copies are made; the count is clamped to
    // 1..366.
    for (int copy = 0; copy < copies; ++copy, shift += SecondsPerDay) {
        for (const TProgramme& programme : FProgrammes) {
            // The programme still running at start= belongs to the reply, as it does on a real server.
            const std::optional<CivilSeconds> end = programme.Stop ? programme.Stop : programme.Start;
            if (query.Start && end && *end + shift <= *query.Start)
                continue;
            // A programme without a start is kept whatever end= says.
            if (query.End && programme.Start && *programme.Start + shift >= *query.End)
                continue;
            // Unshifted programmes are copied as they are, without reformatting.
            if (shift == 0) {
                reply += programme.Text;
                continue;
            }
            std::string moved = programme.Text;
            ShiftStampAttribute(moved, "start", shift);
            ShiftStampAttribute(moved, "stop", shift);
            reply += moved;
        }
    }
    reply += FTail;
    return reply;
}

// The local time is taken once, at load, so every later EPG reply uses the same anchor.
TFolderReplies::TFolderReplies(const fs::path& folder, bool today)
    : FToday(today ? std::optional(LocalNow()) : std::nullopt)
    , FVersion(ReadIfPresent(folder / "version.xml"))
    , FFavourites(ReadIfPresent(folder / "favourites.xml"))
    , FChannels(ReadIfPresent(folder / "channels.xml"))
{
    // The files above were looked up first. In a missing folder none of them exists, so this check
    // still reports the folder.
    if (!fs::is_directory(folder))
        throw std::runtime_error("no data folder " + folder.string());
    const fs::path mapFile = folder / "epg.map";
    if (!fs::exists(mapFile))
        return;
    std::istringstream map(ReadWholeFile(mapFile));
    std::map<std::string, std::shared_ptr<const TEpgSample>> byFile;
    for (std::string line; std::getline(map, line);) {
        line = Trim(line);
        if (line.empty() || line.front() == '#')
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            throw std::runtime_error(mapFile.string() + ": no '=' in \"" + line + "\"");
        const std::string key = Trim(line.substr(0, equals));
        const std::string file = Trim(line.substr(equals + 1));
        // Keys that name the same file share one parsed sample. A key that appears twice takes the
        // file from its last line.
        auto& sample = byFile[file];
        if (!sample)
            sample = std::make_shared<const TEpgSample>(ReadWholeFile(folder / file));
        FEpg[key] = sample;
    }
}

const TEpgSample* TFolderReplies::SampleFor(std::uint64_t requestNumber) const
{
    // The exact request number wins over the value EpgIdOf gives for it, which in turn wins over
    // the catch-all key "*".
    for (const std::string& key : {std::to_string(requestNumber), std::to_string(EpgIdOf(requestNumber)),
                                   std::string("*")}) {
        const auto found = FEpg.find(key);
        if (found != FEpg.end())
            return found->second.get();
    }
    return nullptr;
}

std::string TFolderReplies::Epg(const TEpgQuery& query) const
{
    const TEpgSample* sample = SampleFor(query.Channel);
    if (!sample)
        return EmptyEpgReply();
    // A real server's programmes do not move with the question: a request from before the server
    // started sees the sample on the same day as every other, one from a later day that day's copy,
    // as if the sample ran daily from the start on.
    if (!FToday)
        return sample->Reply(query, 0);
    // Example: loaded on day 10 at 09:00, with the sample's first stop at day 0 02:00, the shift
    // is 11 days, so that programme now ends at day 11 02:00.
    return sample->Reply(query, sample->ShiftAfter(std::max(*FToday, query.Start.value_or(*FToday))), true);
}
