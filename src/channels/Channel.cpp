#include "channels/Channel.h"

namespace {

constexpr int encryptedBit = 0;
constexpr int videoBit = 3;

} // namespace

QString XmltvChannelId(const QString& grabFileKey) { return grabFileKey + QStringLiteral(".DMS"); }

bool TDVBVChannel::IsEncrypted() const { return IsBitSet(Flags, encryptedBit); }

bool TDVBVChannel::IsVideo() const { return IsBitSet(Flags, videoBit); }

std::uint8_t TDVBVChannel::GetTunerType() const { return static_cast<std::uint8_t>(rEPGChannelID.TunerType() - 1); }

QString TDVBVChannel::FavouriteIdent() const { return QString::number(ID) + u'|' + Name; }

QString TDVBVChannel::AllInfo() const
{
    const QString crlf = QStringLiteral("\r\n");
    QString text = FavouriteIdent() + crlf
        + QStringLiteral("Root=") + Root + crlf
        + QStringLiteral("Category=") + Category + crlf
        + QStringLiteral("Tunertype=") + QString::number(GetTunerType()) + crlf
        + QStringLiteral("EPGChannelID=") + rEPGChannelID.StoredIdText() + crlf
        + QStringLiteral("IsFavourite=") + (IsFavorite ? u'1' : u'0') + crlf
        + QStringLiteral("Flags=") + QString::number(Flags) + u'=' + ByteToBinStr(Flags) + crlf
        + crlf
        + QStringLiteral("TUNER:") + crlf;
    for (const QString& line : Tuner)
        text += line + crlf;
    return text;
}

bool IsBitSet(std::uint8_t value, int bit) { return (value >> bit & 1) != 0; }

void SetBit(std::uint8_t& value, int bit) { value = static_cast<std::uint8_t>(value | 1u << bit); }

QString ByteToBinStr(std::uint8_t value)
{
    QString text;
    for (int bit = 7; bit >= 0; --bit)
        text += IsBitSet(value, bit) ? u'1' : u'0';
    return text + u'b';
}
