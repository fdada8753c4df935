/*
 * Implements a channel's derived views: its flag bits, tuner type, favourites identity, grab-file
 * value and info text, along with the bit helpers they use.
 */
#include "channels/Channel.h"

#include "base/TextFormat.h"

namespace {

// Bit positions in Flags. Bit 0 marks an encrypted channel and bit 3 a video one; with bit 3
// clear, the channel counts as radio.
constexpr int encryptedBit = 0;
constexpr int videoBit = 3;

} // namespace

QString XmltvChannelId(const QString& grabFileKey) { return grabFileKey + QStringLiteral(".DMS"); }

bool TDVBVChannel::IsEncrypted() const { return IsBitSet(Flags, encryptedBit); }

bool TDVBVChannel::IsVideo() const { return IsBitSet(Flags, videoBit); }

// The key stores the tuner type one higher than it is shown, so a stored 2 gives 1.
std::uint8_t TDVBVChannel::GetTunerType() const { return static_cast<std::uint8_t>(rEPGChannelID.TunerType() - 1); }

// A line break inside the value would split the grab-file line, and the stray half would no longer
// open or grab; the value only describes the channel, so the break becomes a blank.
QString TDVBVChannel::GrabFileText() const
{
    // Example: name "arte", category "TV" and root "DVB-S" give "arte\TV\DVB-S".
    QString text = Name + u'\\' + Category + u'\\' + Root;
    for (QChar& c : text)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return text;
}

QString TDVBVChannel::FavouriteIdent() const { return QString::number(ID) + u'|' + Name; }

QString TDVBVChannel::AllInfo() const
{
    // Each line ends in CR LF. A blank line separates the fields from the TUNER block, whose
    // "name=value" lines follow in the order they were read.
    QString text = FavouriteIdent() + CrLf
        + QStringLiteral("Root=") + Root + CrLf
        + QStringLiteral("Category=") + Category + CrLf
        + QStringLiteral("Tunertype=") + QString::number(GetTunerType()) + CrLf
        + QStringLiteral("EPGChannelID=") + rEPGChannelID.StoredIdText() + CrLf
        + QStringLiteral("IsFavourite=") + (IsFavorite ? u'1' : u'0') + CrLf
        + QStringLiteral("Flags=") + QString::number(Flags) + u'=' + ByteToBinStr(Flags) + CrLf
        + CrLf
        + QStringLiteral("TUNER:") + CrLf;
    for (const QString& line : Tuner)
        text += line + CrLf;
    return text;
}

bool IsBitSet(std::uint8_t value, int bit) { return (value >> bit & 1) != 0; }

// Only sets the bit: a bit already set stays set, and no other bit is cleared.
void SetBit(std::uint8_t& value, int bit) { value = static_cast<std::uint8_t>(value | 1u << bit); }

QString ByteToBinStr(std::uint8_t value)
{
    QString text;
    for (int bit = 7; bit >= 0; --bit)
        text += IsBitSet(value, bit) ? u'1' : u'0';
    return text + u'b';
}
