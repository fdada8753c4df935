// Converts one large EPG reply to XMLTV text and, in the same run, parses the same bytes with expat
// and handlers that do nothing; prints both speeds and their ratio.

#include "ExpatPeer.h"
#include "base/MemIniFile.h"
#include "epg/DMSEpgReaders.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

namespace {

// The generator stops adding programmes once the reply reaches these 62,914,560 bytes, so the
// reply ends up a little larger: one more programme plus the closing tag.
constexpr qsizetype TargetReplySize = 60 * 1024 * 1024;

// Wall-clock minutes since 1 January 2013, written as a server time text.
std::string ServerTime(long minutes)
{
    // Walks month by month from January 2013, subtracting each month's length and giving February
    // 29 days in leap years. For example, 113,760 minutes is day 79: minus 31 for January and 28
    // for February leaves 20, which is less than 31, giving "20130321000000".
    static constexpr int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    long days = minutes / 1440;
    int year = 2013;
    int month = 0;
    for (;;) {
        const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        const int length = monthDays[month] + (month == 1 && leap);
        if (days < length)
            break;
        days -= length;
        if (++month == 12) {
            month = 0;
            ++year;
        }
    }
    char text[64];
    // Day, hour and minute are long, hence %02ld; seconds are always written as "00".
    std::snprintf(text, sizeof text, "%04d%02d%02ld%02ld%02ld00", year, month + 1, days + 1, minutes % 1440 / 60,
                  minutes % 60);
    return text;
}

// A reply in the server's shape: CR LF, escaped text, umlauts, four-byte characters, a second
// title now and then, containers in varying order, more than one content code.
QByteArray GenerateReply()
{
    static const char* const titles[] = {"Tagesschau", "Tatort", "Die Sendung mit der Maus", "Sportschau",
                                         "Brisant", "Börse vor acht", "Weltspiegel"};
    static const char* const phrases[] = {
        "Themen u.a.: Börse, Fußball-Bundesliga &lt;live&gt; ",
        "Wetter für Zürich &amp; München 🌦 ",
        "Kommissarin Lena Odenthal ermittelt in einem schwierigen Fall. ",
        "Ein Bericht über Österreichs Gletscher, die schneller schmelzen als erwartet. ",
        "&quot;Grüße&quot; aus Köln – mit Musik 🎵 und Gästen. ",
        "Dokumentation, D 2013, 45 Min. ",
    };
    static const char* const codes[] = {"16", "17", "32", "35", "64", "67", "80", "85", "112", "999"};
    // A fixed seed makes every run build byte for byte the same reply, so figures from separate
    // runs compare. pick returns 0 to count - 1.
    std::mt19937 random(20130417);
    const auto pick = [&random](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };

    std::string reply = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<epg Ver=\"1\">\r\n";
    reply.reserve(static_cast<std::size_t>(TargetReplySize) + 4096);
    // Three weeks of programmes per channel, as the server holds them, channel after channel,
    // starting in March so that the switch to summer time lies inside.
    constexpr long firstMinute = (31 + 28 + 20) * 1440L;
    constexpr long lastMinute = firstMinute + 21 * 1440L;
    long minutes = firstMinute;
    long long channel = 562954315180093;
    // Event ids keep counting across channels rather than restarting at each new channel.
    for (long event = 1; reply.size() < static_cast<std::size_t>(TargetReplySize); ++event) {
        // Each programme lasts 5 to 119 minutes, and the next one starts at its stop, so a channel
        // has no gaps.
        const long stop = minutes + 5 + pick(115);
        reply += " <programme start=\"" + ServerTime(minutes) + "\" stop=\"" + ServerTime(stop) + "\" channel=\"" +
                 std::to_string(channel) + "\">\r\n  <eventid>" + std::to_string(event) + "</eventid>\r\n";
        std::string titlesBlock = "  <titles>\r\n   <title lng=\"DEU\">" + std::string(titles[pick(7)]) + "</title>\r\n";
        if (pick(4) == 0)
            titlesBlock += "   <title lng=\"ENG\">Crime Scene</title>\r\n";
        titlesBlock += "  </titles>\r\n";
        const std::string eventsBlock =
            "  <events>\r\n   <event lng=\"DEU\">Nachrichten &amp; Wetter</event>\r\n  </events>\r\n";
        std::string description;
        for (int n = 2 + pick(12); n > 0; --n)
            description += phrases[pick(6)];
        const std::string descriptionsBlock = "  <descriptions>\r\n   <description lng=\"DEU\">" + description +
                                              "\r\nWiederholung</description>\r\n  </descriptions>\r\n";
        // One programme in three has its descriptions ahead of titles and events.
        reply += pick(3) == 0 ? descriptionsBlock + titlesBlock + eventsBlock : titlesBlock + eventsBlock + descriptionsBlock;
        // Two content codes with a chance of one in five, otherwise one.
        for (int n = 1 + (pick(5) == 0); n > 0; --n)
            reply += "  <content>" + std::string(codes[pick(10)]) + "</content>\r\n";
        reply += "  <charset>255</charset>\r\n </programme>\r\n";
        minutes = stop;
        // A channel's last programme may stop up to 119 minutes after lastMinute before the next
        // channel starts again at firstMinute.
        if (minutes > lastMinute) {
            minutes = firstMinute;
            ++channel;
        }
    }
    reply += "</epg>\r\n";
    return QByteArray::fromStdString(reply);
}

const QByteArray& Reply()
{
    // Built on the first call only; main makes that call before any benchmark, so generating the
    // reply is never timed.
    static const QByteArray reply = GenerateReply();
    return reply;
}

void Convert(benchmark::State& state, const QByteArray& reply)
{
    // The genre file is read once, outside the timed loop.
    const TMemIniFile genreFile(QStringLiteral(TVLISTOR_SOURCE_DIR "/data/EnglishGenres.lng"));
    TDMSEpgToXmltv converter(genreFile);
    for (auto _ : state) {
        // Cleared before every pass so each pass converts the reply from the same starting state.
        converter.Clear();
        converter.ParseUTF8String(reply);
        benchmark::DoNotOptimize(converter.Output().size());
    }
    // The reporter reads these bytes back as the bytes_per_second counter for the ratios.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * reply.size());
    // The output size of the last pass, reported in decimal megabytes.
    state.counters["output_MB"] = static_cast<double>(converter.Output().size()) / 1e6;
}

void ConvertToXmltv(benchmark::State& state) { Convert(state, Reply()); }

// A hostile reply: one title of nothing but "&", each of which starts a reference candidate that
// never ends.
const QByteArray& AmpersandReply()
{
    // About 30 MiB of ampersands wrapped in the smallest programme the converter reads.
    static const QByteArray reply = "<epg>\r\n <programme start=\"20130417200000\" stop=\"20130417211500\" "
                                    "channel=\"1\">\r\n  <titles><title>"
        + QByteArray(30 * 1024 * 1024, '&') + "</title></titles>\r\n </programme>\r\n</epg>\r\n";
    return reply;
}

void ConvertAmpersands(benchmark::State& state) { Convert(state, AmpersandReply()); }

void ExpatParse(benchmark::State& state)
{
    for (auto _ : state)
        if (!ExpatParses(Reply()))
            state.SkipWithError("expat rejected the reply");
    // The same reply and the same byte count as ConvertToXmltv, so the two speeds compare
    // directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Reply().size());
}

// Each benchmark runs for at least three seconds before its figure is taken.
BENCHMARK(ConvertToXmltv)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(ExpatParse)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(ConvertAmpersands)->Unit(benchmark::kMillisecond)->MinTime(3);

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // Keyed by function name, as Finalize looks them up; at() needs every benchmark to have
        // set bytes processed.
        for (const Run& run : runs)
            FBytesPerSecond[run.run_name.function_name] = run.counters.at("bytes_per_second");
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // A benchmark left out by a filter reads as 0 here, and the checks below then skip its
        // line.
        const double ours = FBytesPerSecond["ConvertToXmltv"];
        const double expat = FBytesPerSecond["ExpatParse"];
        if (ours > 0 && expat > 0)
            std::printf("\nreply %.1f MB: conversion %.1f MB/s, expat bare parse %.1f MB/s, ratio %.2f (>= 1 means at "
                        "least as fast)\n",
                        static_cast<double>(Reply().size()) / 1e6, ours / 1e6, expat / 1e6, ours / expat);
        const double ampersands = FBytesPerSecond["ConvertAmpersands"];
        if (ours > 0 && ampersands > 0)
            std::printf("a title of %.1f MB of \"&\": %.4f s per MB, %.2f times the time per MB of the reply above\n",
                        static_cast<double>(AmpersandReply().size()) / 1e6, 1e6 / ampersands, ours / ampersands);
    }

private:
    std::map<std::string, double> FBytesPerSecond;
};

} // namespace

int main(int argc, char** argv)
{
    // Offsets of a zone with summer time, so the reply's time stamps cross a switch.
    setenv("TZ", "Europe/Berlin", 1);
    benchmark::Initialize(&argc, argv);
    // Builds the reply before any benchmark runs, so the first timed one does not pay for it.
    Reply();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
