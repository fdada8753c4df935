#include "channels/ChannelListReader.h"

#include "base/Exceptions.h"
#include "base/IntegerText.h"
#include "channels/ChannelManager.h"

#include <optional>

TFavouritesReader::TFavouritesReader() { EvaluateEnteties = true; }

bool TFavouritesReader::IsFavourite(const QString& favIdent) const
{
    return FFavourites.contains(favIdent.toCaseFolded());
}

void TFavouritesReader::StartElement(std::string_view /*NodeName*/) {}

void TFavouritesReader::EndElement(std::string_view NodeName)
{
    if (NodeName == "entry")
        FFavourites.insert(Text().toCaseFolded());
}

namespace {

// Some servers hand out favourites files holding NUL characters. XML never allows them, so
// dropping them changes nothing else, and the channel list still loads.
QByteArray WithoutNulCharacters(QByteArray bytes)
{
    bytes.removeIf([](char c) { return c == '\0'; });
    return bytes;
}

} // namespace

TDMSChannelReader::TDMSChannelReader(TChannelManager& channelManager, const QByteArray& favouritesReply)
    : FChannelManager(channelManager)
{
    FFavouritesReader.ParseUTF8String(WithoutNulCharacters(favouritesReply));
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
    const std::optional<std::int64_t> id = ParseInt64(Attr.ValueText("ID"));
    const std::optional<std::int32_t> flags = ParseInt32(Attr.ValueText("flags"));
    const std::optional<std::int32_t> number = ParseInt32(Attr.ValueText("nr"));
    if (!epgId || !id || !flags || !number)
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
