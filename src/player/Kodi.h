#pragma once

#include "base/Exceptions.h"
#include "base/Settings.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Kodi, the player Linux users watch a media server's channels with (through its DVBViewer
// add-on), reached over its JSON-RPC interface. Every call blocks: callers run it off the
// user-interface thread.

// Kodi did not answer, refused a call, or has no channel for ours; the message says so in words a
// user understands.
TVLISTOR_EXCEPTION_CLASS(EKodiError, Exception);

// One JSON-RPC call; its result. EKodiError when Kodi cannot be reached or does not answer within
// timeoutMs, when its web server refuses the user name or password, or when it answers with an
// error (its own message in ours).
QJsonValue KodiCall(const TKodiConnection& kodi, const QString& method, const QJsonObject& params, int timeoutMs);

// Whether Kodi answers a ping within timeoutMs.
bool KodiAnswers(const TKodiConnection& kodi, int timeoutMs);

// Kodi's channel id (channelid) for the media server's channel of this name, from the channels of
// PVR.GetChannels; -1 when none has it. Kodi's DVBViewer add-on keeps the server's names; its
// uniqueid is the channel's place in the server's list and its channelnumber its own count, so the
// name is what both know.
int KodiChannelFor(const QJsonArray& kodiChannels, const QString& channelName);

// Switches Kodi to the channel of this name, TV or radio. EKodiError when Kodi has no such channel
// or refuses to play it.
void TuneKodi(const TKodiConnection& kodi, const QString& channelName);
