/*
 * Simulates a server from two counts: a favourites document, a channel list with favourites, roots
 * and groups, and an EPG of back-to-back programmes for any listed channel. Channel i gets the ID
 * FirstChannelId + i and an EPG id packed from its transport stream and service id, which Epg
 * unpacks to find the channel again. Programme texts cycle through fixed tables that hold accents,
 * emoji and escaped characters. The tables are indexed so that each channel's sequence starts at a
 * different place.
 */
#include "Replies.h"

#include <array>
#include <string_view>

// Texts are written as the server writes them: already escaped for XML.
namespace {

constexpr std::array<std::string_view, 12> ChannelNames{
    "Das Erste HD", "ZDF HD", "arte HD", "Sky Cinema Comédie", "Sport1", "rbb Berlin HD",
    "Radio Bremen Zwei", "3sat", "Kinderkanal &amp; Co", "Télé Zürich", "Musik 🎵 Radio", "Ñ24 Noticias"};

constexpr std::array<std::string_view, 6> GroupNames{
    "ARD", "ZDFvision", "Sky &amp; Co", "Öffentlich-Rechtliche", "Kino – Filme", "Musik 🎶"};

constexpr std::array<std::string_view, 3> RootNames{"Astra 19.2°E", "Hot Bird 13°E", "DVB-T2 Berlin"};

constexpr std::array<std::string_view, 14> Titles{
    "Tagesschau", "Tatort", "Die Sendung mit der Maus", "Sport &amp; Talk", "Lindenstraße",
    "Küchenschlacht", "Weltspiegel", "Ça va? – Le magazine", "Ölkrise &lt;1973&gt;", "Mörderische Spiele 🎬",
    "Quiz &quot;Wer weiß es?&quot;", "Nachtcafé", "", "Fußball: Bayern – Dortmund ⚽"};

constexpr std::array<std::string_view, 6> Events{
    "Nachrichten &amp; Wetter", "Folge 12 – Der Anfang", "Krimi, D 2013", "Staffel 3 &amp; Finale",
    "Reportage über Ärzte", "Live aus Köln"};

constexpr std::array<std::string_view, 5> Descriptions{
    "Themen u.a.: Börse, Fußball-Bundesliga &lt;live&gt;\r\nWetter für Zürich &amp; München 🌦",
    "<![CDATA[Kommissarin Lena Odenthal ermittelt & findet <Spuren>.]]>",
    "Ein Film über Liebe, Verrat und Crème brûlée. Mit Émilie Dequenne.",
    "Die Moderatorin spricht mit Gästen über „Glück“ – und warum es 😊 nicht kaufen kann.",
    "Teil 2 von 3. Regie: Zoë Åkesson"};

// DVB content codes (first nibble a main genre), an unknown one, and none at all.
constexpr std::array<int, 9> ContentCodes{16, 32, 64, 80, 48, 96, 112, 999, -1};

constexpr std::array<int, 5> DurationsMinutes{30, 15, 45, 60, 90};

constexpr int FavouriteCount = 5;
constexpr int ChannelsPerGroup = 40;
constexpr std::uint64_t FirstChannelId = 5764608346829000000ULL;

// Channels are spread over transport streams of 1000 services, so any count up to 64 million
// gets distinct ids.
int ServiceId(int index) { return 10000 + index % 1000; }
// Example: index 2345 gets service id 10345 in transport stream 1002.
int TransportStreamId(int index) { return 1000 + index / 1000; }

std::string ChannelName(int index)
{
    // Names repeat every twelve channels, but the appended number keeps them apart: index 12 is
    // "Das Erste HD 13".
    return std::string(ChannelNames[static_cast<std::size_t>(index) % ChannelNames.size()]) + " "
        + std::to_string(index + 1);
}

template <class Array>
auto Pick(const Array& values, std::size_t n)
{
    // Wraps around, so any n picks an entry.
    return values[n % values.size()];
}

void AppendChannel(std::string& xml, int index, int nr)
{
    static constexpr std::array<int, 6> flags{24, 24, 16, 25, 9, 24};
    xml += "      <channel nr=\"" + std::to_string(nr) + "\" EPGID=\""
        + std::to_string(TGeneratedReplies::EpgIdOfChannel(index)) + "\" flags=\""
        + std::to_string(Pick(flags, static_cast<std::size_t>(index))) + "\" name=\"" + ChannelName(index)
        + "\" ID=\"" + std::to_string(FirstChannelId + static_cast<std::uint64_t>(index)) + "\">\r\n"
        + "        <tuner type=\"1\" freq=\"11494\" sr=\"22000\" pol=\"h\" sat=\"192\" SID=\""
        + std::to_string(ServiceId(index)) + "\" TID=\"" + std::to_string(TransportStreamId(index))
        + "\" NID=\"1\"/>\r\n";
    // Every third channel, counting from index 0, gets a logo.
    if (index % 3 == 0)
        xml += "        <logo>Logos/" + std::to_string(index + 1) + ".png</logo>\r\n";
    xml += "      </channel>\r\n";
}

} // namespace

// For index 2345 this is 2 << 48 | 1 << 32 | 1002 << 16 | 10345, and Epg reverses exactly this
// packing.
std::uint64_t TGeneratedReplies::EpgIdOfChannel(int index)
{
    // Tuner type + 1, network, transport stream and service id, packed as the server packs them.
    return (std::uint64_t{2} << 48) | (std::uint64_t{1} << 32)
        | (static_cast<std::uint64_t>(TransportStreamId(index)) << 16) | static_cast<std::uint64_t>(ServiceId(index));
}

TGeneratedReplies::TGeneratedReplies(int channelCount, int programmeCount)
    : FChannelCount(channelCount)
    , FProgrammeCount(programmeCount)
{
    // There are at most five favourites, and fewer when there are fewer channels.
    const int favourites = std::min(FavouriteCount, channelCount);
    FFavourites = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<settings>\r\n  <section name=\"0\">\r\n"
                  "    <entry name=\"Header\">Lieblinge &amp; Co</entry>\r\n";
    // Each entry pairs a channel ID with its name as "ID|name".
    for (int i = 0; i < favourites; ++i)
        FFavourites += "    <entry name=\"" + std::to_string(i) + "\">"
            + std::to_string(FirstChannelId + static_cast<std::uint64_t>(i)) + "|" + ChannelName(i) + "</entry>\r\n";
    FFavourites += "  </section>\r\n</settings>\r\n";

    FChannels = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<channels>\r\n";
    if (favourites > 0) {
        FChannels += "  <root name=\"Favourites\">\r\n    <group name=\"Lieblinge &amp; Co\">\r\n";
        // Favourites are numbered -1, -2, and so on, so their nr never collides with the positive
        // numbers of the main list.
        for (int i = 0; i < favourites; ++i)
            AppendChannel(FChannels, i, -(i + 1));
        FChannels += "    </group>\r\n  </root>\r\n";
    }
    // Channels are spread over the three roots, rounded up: 100 channels give 34 per root, with
    // roots starting at 0, 34 and 68. With no channels this is 0, but the loop that divides by it
    // never runs.
    const int channelsPerRoot = (channelCount + static_cast<int>(RootNames.size()) - 1) / static_cast<int>(RootNames.size());
    for (int i = 0; i < channelCount; ++i) {
        const bool rootStarts = i % channelsPerRoot == 0;
        // A group starts at every root start and every 40 channels within a root. With 200
        // channels (67 per root), groups start at 0, 40, 67, 107, 134 and 174.
        const bool groupStarts = rootStarts || (i % channelsPerRoot) % ChannelsPerGroup == 0;
        // Each group and root is closed just before the next one opens, and the last pair is
        // closed after the loop.
        if (groupStarts && i > 0)
            FChannels += "    </group>\r\n";
        if (rootStarts) {
            if (i > 0)
                FChannels += "  </root>\r\n";
            FChannels += "  <root name=\"" + std::string(Pick(RootNames, static_cast<std::size_t>(i / channelsPerRoot)))
                + "\">\r\n";
        }
        // The group name follows the global index, not the place within the root: the group
        // starting at 67 is named from 67 / 40 = 1.
        if (groupStarts)
            FChannels += "    <group name=\"" + std::string(Pick(GroupNames, static_cast<std::size_t>(i / ChannelsPerGroup)))
                + "\">\r\n";
        AppendChannel(FChannels, i, i + 1);
    }
    if (channelCount > 0)
        FChannels += "    </group>\r\n  </root>\r\n";
    FChannels += "</channels>\r\n";
}

std::optional<std::string> TGeneratedReplies::Version() const
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<version iver=\"33621504\">DVBViewer Media Server 2.1.6.0</version>\r\n";
}

std::string TGeneratedReplies::Epg(const TEpgQuery& query) const
{
    const std::uint64_t epgId = EpgIdOf(query.Channel);
    // Reverses the packing: stream id 1002 and service id 10345 give 2·1000 + 345 = 2345.
    const int index = static_cast<int>((epgId >> 16 & 0xFFFF) - 1000) * 1000 + static_cast<int>(epgId & 0xFFFF) - 10000;
    // Repacking rejects ids that the reversal cannot tell apart. Service id 11000 in stream 1000
    // also yields index 1000, but index 1000 packs as stream 1001 with service 10000, so the reply
    // is empty. Ids with other high bits fail the same way.
    if (index < 0 || index >= FChannelCount || EpgIdOfChannel(index) != epgId)
        return EmptyEpgReply();

    const std::string channel = std::to_string(epgId);
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<epg Ver=\"1\">\r\n";
    // This is a size estimate only; the string still grows as needed.
    xml.reserve(static_cast<std::size_t>(FProgrammeCount) * 700 + 100);
    // With start=, programmes begin at its minute; without it, at today's local midnight.
    CivilSeconds start = FloorTo(query.Start ? *query.Start : LocalNow(), query.Start ? 60 : SecondsPerDay);
    // Stops after the requested count, or once a programme would start at or after end=.
    for (int k = 0; k < FProgrammeCount && !(query.End && start >= *query.End); ++k) {
        // Offsetting by seven per channel starts neighbouring channels at different entries of
        // each table.
        const auto n = static_cast<std::size_t>(index) * 7 + static_cast<std::size_t>(k);
        const CivilSeconds stop = start + Pick(DurationsMinutes, n) * 60;
        // Event ids stay distinct within a channel while the programme count is below 100000.
        xml += " <programme start=\"" + FormatStamp(start) + "\" stop=\"" + FormatStamp(stop) + "\" channel=\"" + channel
            + "\">\r\n  <eventid>" + std::to_string(static_cast<std::uint64_t>(index) * 100000 + static_cast<std::uint64_t>(k))
            + "</eventid>\r\n  <titles>\r\n   <title lng=\"DEU\">";
        xml += Pick(Titles, n);
        xml += "</title>\r\n";
        // The remainders vary the shape of the elements: n % 4 == 1 adds an English title, n % 3
        // == 2 leaves out the events, and n % 5 == 4 leaves out the descriptions.
        if (n % 4 == 1) {
            xml += "   <title lng=\"ENG\">Crime Scene</title>\r\n";
        }
        xml += "  </titles>\r\n";
        if (n % 3 != 2) {
            xml += "  <events>\r\n   <event lng=\"DEU\">";
            xml += Pick(Events, n);
            xml += "</event>\r\n  </events>\r\n";
        }
        if (n % 5 != 4) {
            xml += "  <descriptions>\r\n   <description lng=\"DEU\">";
            xml += Pick(Descriptions, n);
            xml += "</description>\r\n  </descriptions>\r\n";
        }
        // The -1 entry leaves out the content element, and n % 6 == 0 adds a second one.
        if (const int code = Pick(ContentCodes, n); code >= 0)
            xml += "  <content>" + std::to_string(code) + "</content>\r\n";
        if (n % 6 == 0)
            xml += "  <content>32</content>\r\n";
        xml += "  <charset>255</charset>\r\n </programme>\r\n";
        // Back to back: the next programme starts where this one stops.
        start = stop;
    }
    xml += "</epg>\r\n";
    return xml;
}
