#pragma once

#include "base/Exceptions.h"
#include "base/Settings.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <atomic>

// Kodi, the player Linux users watch a media server's channels with (through its DVBViewer
// add-on), reached over its JSON-RPC interface. Every call blocks: callers run it off the
// user-interface thread, on a thread with an event loop. Kodi is outside the program: every
// answer is read up to KodiAnswerMaxBytes and no longer than the call's time-out, and a raised stop
// flag ends a call within a few dozen milliseconds (EAbort).

// Kodi did not answer, refused a call, or has no channel for ours; the message says so in words a
// user understands.
TVLISTOR_EXCEPTION_CLASS(EKodiError, Exception);

// Kodi's answers to our calls are a few KB; the channel lists of thousands of channels stay well
// under this.
inline constexpr qsizetype KodiAnswerMaxBytes = 512 * 1024;

// One JSON-RPC call with the user name and password (over HTTP); its result. EKodiError when Kodi
// cannot be reached or does not answer within timeoutMs, when its web server refuses the user name
// or password, when its answer is too large, or when it answers with an error (its own message in
// ours).
QJsonValue KodiCall(const TKodiConnection& kodi, const QString& method, const QJsonObject& params, int timeoutMs,
                    const std::atomic<bool>& stop);

// Whether Kodi answers a ping within timeoutMs, reading a few dozen KB at most. The ping carries no
// user name or password: a web server that asks for them is there, and only a tuning the user
// asked for sends them.
bool KodiAnswers(const TKodiConnection& kodi, int timeoutMs, const std::atomic<bool>& stop);

// Kodi's channel id (channelid) for the media server's channel of this name, from the channels of
// PVR.GetChannels; -1 when none has it. Kodi's DVBViewer add-on keeps the server's names; its
// uniqueid is the channel's place in the server's list and its channelnumber its own count, so the
// name is what both know.
int KodiChannelFor(const QJsonArray& kodiChannels, const QString& channelName);

// Switches Kodi to the channel of this name, TV or radio. EKodiError when Kodi has no such channel
// or refuses to play it.
void TuneKodi(const TKodiConnection& kodi, const QString& channelName, const std::atomic<bool>& stop);

// For an error box about Kodi: a warning that the user name and password travel in clear text
// when Kodi's web server is on another machine; empty otherwise.
QString KodiClearTextWarning(const TKodiConnection& kodi);
