#include "epg/GrabberGuide.h"

#include "base/IntegerText.h"
#include "base/MemIniFile.h"
#include "epg/EpgTime.h"
#include "epg/Genres.h"
#include "epg/XmltvText.h"
#include "server/EpgRequest.h"
#include "server/HttpGet.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <numeric>

TGrabberProgrammes::TGrabberProgrammes(const TMemIniFile& EnglishGenres) : TDMSEpgToXmltv(EnglishGenres)
{
    FOmitBlankTexts = true;
}

void TGrabberProgrammes::Clear()
{
    TDMSEpgToXmltv::Clear();
    FProgrammes.clear();
    FElements.clear();
}

void TGrabberProgrammes::EndProgramme()
{
    const std::size_t at = FElements.size();
    FElements.append(FAttributes);
    const std::size_t contentAt = FElements.size();
    AppendProgrammeContent(FElements, false);
    // The times were converted with the start tag, so they read here.
    FProgrammes.push_back({DMSWallClockSeconds(FStart), DMSWallClockSeconds(FStop), FChannel, FStart, FStop, at,
                           contentAt - at, FElements.size() - contentAt});
}

int TGrabberProgrammes::AppendWindow(QByteArray& out, std::int64_t from, std::optional<std::int64_t> to) const
{
    std::vector<std::size_t> order(FProgrammes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        const TProgramme& x = FProgrammes[a];
        const TProgramme& y = FProgrammes[b];
        return x.Channel != y.Channel ? x.Channel < y.Channel : x.Start < y.Start;
    });
    int appended = 0;
    std::string attributes;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const TProgramme& programme = FProgrammes[order[i]];
        if (i > 0) {
            const TProgramme& previous = FProgrammes[order[i - 1]];
            if (previous.Channel == programme.Channel && previous.Start == programme.Start)
                continue;
        }
        if (programme.Start < from || (to && programme.Start >= *to))
            continue;
        const TProgramme* next = nullptr;
        for (std::size_t j = i + 1; j < order.size() && !next; ++j) {
            const TProgramme& candidate = FProgrammes[order[j]];
            if (candidate.Channel != programme.Channel)
                break;
            if (candidate.Start > programme.Start)
                next = &candidate;
        }
        const std::string* stopText = &programme.StopText;
        if (programme.Stop < programme.Start)
            stopText = &programme.StartText;
        else if (next && programme.Stop > next->Start)
            stopText = &next->StartText;
        out.append(Indent(1).data(), static_cast<qsizetype>(Indent(1).size())).append("<programme");
        if (stopText == &programme.StopText) {
            out.append(FElements.data() + programme.At, static_cast<qsizetype>(programme.AttributesSize));
        } else {
            attributes.clear();
            AppendProgrammeAttributes(attributes, programme.StartText, *stopText, programme.Channel, FZone);
            out.append(attributes.data(), static_cast<qsizetype>(attributes.size()));
        }
        out.append(">\r\n").append(FElements.data() + programme.At + programme.AttributesSize, static_cast<qsizetype>(programme.ContentSize));
        out.append(Indent(1).data(), static_cast<qsizetype>(Indent(1).size())).append("</programme>\r\n");
        ++appended;
    }
    return appended;
}

TGrabberGuide GrabberGuide(const TGrabberJob& job, const std::function<void(const QByteArray&)>& take)
{
    const TMemIniFile genres(GenreFileName());
    TGrabberProgrammes converter(genres);
    const QLocale locale = QLocale::system();
    QString head = XmltvDocumentHead();
    TGrabberGuide guide;
    QSet<QString> asked;
    QByteArray programmes;
    for (const TGrabEntry& entry : job.Channels) {
        if (asked.contains(entry.Key))
            continue;
        asked.insert(entry.Key);
        const std::int64_t channelId = StrToInt64(entry.Key);
        // Kept for its capacity.
        programmes.resize(0);
        int found = 0;
        // One request per day, or one for everything.
        const int requests = job.Days.value_or(1);
        for (int day = 0; day < requests; ++day) {
            const QDate date = job.FirstDay.addDays(day);
            const std::int64_t from = WallClockMidnight(date.year(), date.month(), date.day());
            const std::optional<std::int64_t> to = job.Days ? std::optional(from + 86400) : std::nullopt;
            converter.Clear();
            converter.ParseUTF8String(HttpGet(EpgRequestURL(job.BaseURL, channelId, job.Kind, QDateTime(date, QTime(0, 0)), locale)));
            found += converter.AppendWindow(programmes, from, to);
        }
        if (found > 0) {
            take(programmes);
            head += XmltvChannelElement(entry);
            ++guide.Channels;
            guide.Programmes += found;
        }
    }
    guide.Head = head.toUtf8();
    return guide;
}
