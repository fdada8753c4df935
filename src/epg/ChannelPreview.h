#pragma once

#include "epg/DMSEpgReaders.h"
#include "epg/XmltvGuide.h"
#include "server/EpgKind.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

class TDVBVChannel;
class TMemIniFile;
struct THttpOptions;

// What the preview pane shows of the selected channel. The guide is read from the converter's XMLTV.
enum class TPreviewView { ChannelInfo, ServerEpg, XmltvEpg, Guide };
// Which programmes an EPG view asks for: those that end after now, or all the server holds.
enum class TPreviewRange { FromNow, All };

struct TPreviewChoice {
    TPreviewView View = TPreviewView::ChannelInfo;
    TPreviewRange Range = TPreviewRange::FromNow;
    TDMSGetEPG Kind = deDVB;
};

// The re-indenter and the converter the previews reuse, reply after reply; the converter is the
// grab's, so a preview shows exactly what a grab writes.
struct TPreviewReaders {
    explicit TPreviewReaders(const TMemIniFile& EnglishGenres) : DMSEpgToXmltv(EnglishGenres) {}
    TFormatDMSEPG FormatDMSEPG;
    TDMSEpgToXmltv DMSEpgToXmltv;
};

// The pane's new text for a channel: its information (no request), or its EPG of the chosen kind
// as the server sends it (re-indented) or as XMLTV programme elements (for the guide too), cut to
// PreviewText's limit, the server's times read in serverZone (base/ServerZone.h). A failed request
// or parse raises its error, and the caller keeps the text it had. A raised stop flag abandons the request (EAbort). For the guide, guide (when given) gets
// every programme of the converter's whole output, however much of the text is cut.
QString ChannelPreviewText(const TDVBVChannel& channel, const TPreviewChoice& choice, TPreviewReaders& readers,
                           const QString& baseURL, const QString& serverZone, const THttpOptions& http, const QDateTime& now, const QLocale& locale,
                           const std::atomic<bool>* stop = nullptr, std::vector<TGuideProgramme>* guide = nullptr);

// Most of an EPG view the pane shows: a window laying out far more text freezes, and a reply may
// be as large as a request allows.
inline constexpr qsizetype PreviewTextLimit = 8 * 1024 * 1024;

// UTF-8 text as the pane shows it: whole up to limit bytes; beyond, the whole lines that fit (or
// the first part of a longer line), then a line saying how much of how much is shown.
QString PreviewText(const QByteArray& utf8, qsizetype limit = PreviewTextLimit);
// The same for a text of size bytes of which only the start is at hand: all of it up to limit
// bytes, limit + 1 bytes of a longer one.
QString PreviewTextOfStart(QByteArrayView start, qsizetype size, qsizetype limit = PreviewTextLimit);

// The EPG status of a channel: per kind, Extern first and DVB last, how many programmes the server
// holds from now on and how many have ended. Lines go to addLine as soon as they are known, so
// after an error (raised to the caller) the lines so far stay where they went.
void EpgStatusReport(const TDVBVChannel& channel, const QString& baseURL, const QString& serverZone,
                     const THttpOptions& http, const QDateTime& now,
                     const QLocale& locale, const std::function<void(const QString&)>& addLine,
                     const std::atomic<bool>* stop = nullptr);

// The locale's short date, a blank and its long time without the zone; the date alone at midnight.
QString StatusTimeText(const QDateTime& time, const QLocale& locale);
