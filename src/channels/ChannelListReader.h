#pragma once

#include "xmlreader/CustomXmlReader.h"

#include <QByteArray>
#include <QSet>
#include <QString>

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
// filed under the root and group names current at its start tag and handed over at its end tag.
class TDMSChannelReader : public TCustomXmlReader {
public:
    // Parses the favourites reply first; a failure there leaves the constructor.
    TDMSChannelReader(TChannelManager& channelManager, const QByteArray& favouritesReply);
    ~TDMSChannelReader() override;

protected:
    void StartElement(std::string_view NodeName) override;
    void EndElement(std::string_view NodeName) override;

private:
    void StartChannel();

    TChannelManager& FChannelManager;
    TFavouritesReader FFavouritesReader;
    QString FRoot;
    QString FCategory;
    std::unique_ptr<TDVBVChannel> FPending; // started, its end tag not read yet
    TDVBVChannel* FChannel = nullptr;       // the channel last started, which a "tuner" describes
};
