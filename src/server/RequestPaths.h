#pragma once

#include <QString>

// What follows the base URL in each request to the media server.
inline const QString VersionRequestPath = QStringLiteral("api/version.html");
inline const QString FavouritesRequestPath = QStringLiteral("api/getconfigfile.html?file=favourites.xml");
inline const QString ChannelListRequestPath = QStringLiteral("api/getchannelsxml.html?tuner=1");
// Followed by the EPG request channel number, and optionally by EpgStartParameter and a day number,
// then EpgEndParameter and one.
inline const QString EpgRequestPathPrefix = QStringLiteral("api/epg.html?lvl=2&channel=");
inline const QString EpgStartParameter = QStringLiteral("&start=");
inline const QString EpgEndParameter = QStringLiteral("&end=");
