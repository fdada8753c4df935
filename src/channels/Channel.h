#pragma once

#include "server/RequestNumber.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// The 64-bit key by which the server names a channel's EPG. Bytes little-endian: SID, TID and NID
// 16 bits each, then the tuner type (stored one higher than shown) and the EPG source code.
struct TEPGChannelID {
    std::int64_t ID = 0;

    std::uint32_t Lo() const { return static_cast<std::uint32_t>(Bits()); }
    std::uint32_t Hi() const { return static_cast<std::uint32_t>(Bits() >> 32); }
    std::uint16_t SID() const { return static_cast<std::uint16_t>(Bits()); }
    std::uint16_t TID() const { return static_cast<std::uint16_t>(Bits() >> 16); }
    std::uint16_t NID() const { return static_cast<std::uint16_t>(Bits() >> 32); }
    std::uint8_t TunerType() const { return static_cast<std::uint8_t>(Bits() >> 48); }
    std::uint8_t Source() const { return static_cast<std::uint8_t>(Bits() >> 56); }

    // The key of the channel's grab-file line, exactly as the server delivered the id.
    QString StoredIdText() const { return QString::number(ID); }
    // The "channel" value of an EPG request for that kind: always positive.
    std::int64_t RequestChannelNumber(TDMSGetEPG kind) const { return EPGRequestChannelNumber(ID, kind); }

private:
    std::uint64_t Bits() const { return static_cast<std::uint64_t>(ID); }
};

// The XMLTV id of a grab-file channel: its key text as read, never re-formatted, so the ids of
// an earlier guide stay stable whatever form the key was written in.
QString XmltvChannelId(const QString& grabFileKey);

// One channel of the server's list.
class TDVBVChannel {
public:
    TEPGChannelID rEPGChannelID;
    // Unsigned, as the server writes it.
    std::uint64_t ID = 0;
    std::int32_t ChannelNo = 0;
    std::uint8_t Flags = 0;
    bool IsChecked = false;
    bool IsFavorite = false;
    QString Root;
    QString Name;
    QString Category;
    QString Logo; // a path on the server's web port, as the server wrote it
    QStringList Tuner; // "name=value" per attribute of the tuner element

    bool IsEncrypted() const;
    bool IsVideo() const;
    bool IsRadio() const { return !IsVideo(); }

    std::uint8_t GetTunerType() const;
    // "ID|Name": how the server's favourites file names the channel.
    QString FavouriteIdent() const;
    // "name\category\root": what the channel's grab-file line says of it (OneLine makes it the
    // line's value).
    QString GrabFileText() const;
    // The "Channel Info" text, CR LF line ends.
    QString AllInfo() const;
};

// A grab-file value: a line break inside would split the line, and the stray half would no longer
// open or grab; the value only describes the channel, so each break becomes a blank.
QString OneLine(QString text);

bool IsBitSet(std::uint8_t value, int bit);
void SetBit(std::uint8_t& value, int bit);
// Bit 7 down to bit 0, then "b": 9 gives "00001001b".
QString ByteToBinStr(std::uint8_t value);
