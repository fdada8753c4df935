#include "channels/ChannelListReader.h"

#include "base/Exceptions.h"
#include "base/IntegerText.h"
#include "channels/ChannelManager.h"

#include <algorithm>
#include <optional>

TFavouritesReader::TFavouritesReader() { EvaluateEnteties = true; }

bool TFavouritesReader::IsFavourite(const QString& favIdent) const
{
    return FFavourites.contains(favIdent.toCaseFolded());
}

void TFavouritesReader::StartElement(std::string_view /*NodeName*/) {}

namespace {

// Channel IDs are unsigned; a server that writes them signed names an ID above 2^63 with a minus
// sign, in its favourites as in its channel list. The rest of the identity stays as written.
QString UnsignedIdentity(const QString& identity)
{
    const qsizetype bar = identity.indexOf(u'|');
    if (bar < 2 || !identity.startsWith(u'-'))
        return identity;
    const QStringView digits = QStringView(identity).sliced(1, bar - 1);
    const bool decimal = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const std::optional<std::int64_t> id = decimal ? ParseInt64(QStringView(identity).first(bar)) : std::nullopt;
    return id ? QString::number(static_cast<std::uint64_t>(*id)) + identity.mid(bar) : identity;
}

} // namespace

void TFavouritesReader::EndElement(std::string_view NodeName)
{
    if (NodeName == "entry")
        FFavourites.insert(UnsignedIdentity(Text()).toCaseFolded());
}

namespace {

// Some servers hand out favourites files holding NUL characters. XML never allows them, so
// dropping them changes nothing else, and the channel list still loads.
QByteArray WithoutNulCharacters(QByteArray bytes)
{
    bytes.removeIf([](char c) { return c == '\0'; });
    return bytes;
}

// Windows-1252 as UTF-8: Latin-1 but for 0x80 to 0x9F; the five bytes it leaves undefined keep
// their Latin-1 meaning, so that no byte is lost.
QByteArray Windows1252AsUtf8(const QByteArray& bytes)
{
    static constexpr char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                          0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += QChar(byte >= 0x80 && byte < 0xA0 ? high[byte - 0x80] : char16_t{byte});
    }
    return text.toUtf8();
}

// Servers of old wrote the favourites file in the Windows code page of their machine.
QByteArray FavouritesAsUtf8(const QByteArray& reply)
{
    return QByteArrayView(reply).isValidUtf8() ? reply : Windows1252AsUtf8(reply);
}

} // namespace

TDMSChannelReader::TDMSChannelReader(TChannelManager& channelManager, const QByteArray& favouritesReply)
    : FChannelManager(channelManager)
{
    // A server where no favourites were ever defined may send an empty file.
    if (!favouritesReply.trimmed().isEmpty())
        FFavouritesReader.ParseUTF8String(FavouritesAsUtf8(WithoutNulCharacters(favouritesReply)));
}

TDMSChannelReader::~TDMSChannelReader() = default;

void TDMSChannelReader::StartElement(std::string_view NodeName)
{
    if (NodeName == "root")
        FRoot = Attr.ValueText("name");
    else if (NodeName == "group")
        FCategory = Attr.ValueText("name");
    else if (NodeName == "channel")
        StartChannel();
    else if (NodeName == "tuner" && FChannel) { // a tuner before any channel describes nothing
        FChannel->Tuner.clear();
        for (const TXmlAttribute& attribute : Attr.Items())
            FChannel->Tuner.append(QString::fromUtf8(attribute.Name) + u'=' + QString::fromUtf8(attribute.Value));
    }
}

void TDMSChannelReader::StartChannel()
{
    // A channel whose end tag never came is dropped here, never handed over.
    FPending.reset();
    FChannel = nullptr;

    auto channel = std::make_unique<TDVBVChannel>();
    channel->Root = FRoot;
    channel->Category = FCategory;
    channel->Name = Attr.ValueText("name");
    const std::optional<std::int64_t> epgId = ParseInt64(Attr.ValueText("EPGID"));
    const std::optional<std::uint64_t> id = ParseUInt64(Attr.ValueText("ID"));
    const std::optional<std::int32_t> flags = ParseInt32(Attr.ValueText("flags"));
    const std::optional<std::int32_t> number = ParseInt32(Attr.ValueText("nr"));
    // One channel the server names oddly must not cost the user every other channel.
    if (!id || !epgId) {
        const char* key = !id ? "ID" : "EPGID";
        FWarnings.append(QStringLiteral("Channel \"%1\" left out: its %2 \"%3\" is no number.")
                             .arg(channel->Name, QLatin1String(key), Attr.ValueText(key)));
        return;
    }
    if (!flags || !number)
        throw Exception(QStringLiteral("Error reading Channel list"));
    channel->rEPGChannelID.ID = *epgId;
    channel->ID = *id;
    channel->Flags = static_cast<std::uint8_t>(*flags);
    channel->ChannelNo = *number;
    channel->IsFavorite = FFavouritesReader.IsFavourite(channel->FavouriteIdent());

    FChannel = channel.get();
    FPending = std::move(channel);
}

void TDMSChannelReader::EndElement(std::string_view NodeName)
{
    // Only a pending channel is handed over, so a stray or nested end tag never adds one twice.
    if (NodeName == "logo" && FPending)
        FPending->Logo = Text();
    else if (NodeName == "channel" && FPending)
        FChannelManager.Add(std::move(FPending));
}
