#pragma once

#include "xmlreader/CustomXmlReader.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class TChannelManager;
class TDVBVChannel;

// Reads the server's favourites file: the text of every "entry" element is one identity "ID|Name".
class TFavouritesReader : public TCustomXmlReader {
public:
    TFavouritesReader();

    // Letter case ignored; the identity must otherwise match exactly (no trimming).
    bool IsFavourite(const QString& favIdent) const;

protected:
    void StartElement(std::string_view NodeName) override;
    void EndElement(std::string_view NodeName) override;

private:
    QSet<QString> FFavourites; // case-folded
};

// Reads the server's channel list into a channel manager, marking the favourites. Each channel is
// filed under the root and group names current at its start tag and handed over at its end tag. A
// channel whose ID or EPGID is no number is left out with a warning, the rest of the list read.
class TDMSChannelReader : public TCustomXmlReader {
public:
    // Parses the favourites reply first; a failure there leaves the constructor. An empty reply
    // means no favourites; one that is not UTF-8 is read as Windows-1252, as older servers wrote it.
    TDMSChannelReader(TChannelManager& channelManager, const QByteArray& favouritesReply);
    ~TDMSChannelReader() override;

    // One line per channel left out, e.g. `Channel "arte HD" left out: its ID "x" is no number.`
    const QStringList& Warnings() const { return FWarnings; }

protected:
    void StartElement(std::string_view NodeName) override;
    void EndElement(std::string_view NodeName) override;

private:
    void StartChannel();

    TChannelManager& FChannelManager;
    QStringList FWarnings;
    TFavouritesReader FFavouritesReader;
    QString FRoot;
    QString FCategory;
    std::unique_ptr<TDVBVChannel> FPending; // started, its end tag not read yet
    TDVBVChannel* FChannel = nullptr;       // the channel last started, which a "tuner" describes
};
