#include "epg/GrabberGuide.h"

#include "epg/EpgTime.h"
#include "epg/GrabPipeline.h"
#include "epg/XmltvText.h"

#include <QDateTime>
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

bool TGrabberProgrammes::HasProgrammeFrom(std::int64_t from) const
{
    return std::any_of(FProgrammes.begin(), FProgrammes.end(), [from](const TProgramme& programme) { return programme.Start >= from; });
}

TGrabberGuide GrabberGuide(const TGrabberJob& job, const std::function<void(const QByteArray&)>& take,
                           const std::atomic<bool>& stop)
{
    QList<TGrabEntry> channels;
    QSet<QString> named;
    for (const TGrabEntry& entry : job.Channels) {
        if (!named.contains(entry.Key))
            channels.append(entry);
        named.insert(entry.Key);
    }
    // One request per day of each channel, or one for everything.
    const int daysAsked = job.Days.value_or(1);
    QList<TEpgAsk> asks;
    for (const TGrabEntry& entry : channels)
        for (int day = 0; day < daysAsked; ++day)
            asks.append({entry.Key, QDateTime(job.FirstDay.addDays(day), QTime(0, 0))});
    TGrabPipeline pipeline(job.BaseURL, job.Kind, std::move(asks), stop);

    TGrabberProgrammes converter(job.Genres);
    QString head = XmltvDocumentHead();
    TGrabberGuide guide;
    QByteArray programmes;
    int found = 0;
    const auto finishChannel = [&](const TGrabEntry& entry) {
        if (found > 0) {
            take(programmes);
            head += XmltvChannelElement(entry);
            ++guide.Channels;
            guide.Programmes += found;
        }
        // Kept for its capacity.
        programmes.resize(0);
        found = 0;
    };
    qsizetype channel = -1;
    while (const std::optional<qsizetype> ask = pipeline.ConvertNext(converter)) {
        if (*ask / daysAsked != channel) {
            if (channel >= 0)
                finishChannel(channels[channel]);
            channel = *ask / daysAsked;
        }
        const QDate date = job.FirstDay.addDays(*ask % daysAsked);
        const std::int64_t from = WallClockMidnight(date.year(), date.month(), date.day());
        const std::optional<std::int64_t> to = job.Days ? std::optional(from + 86400) : std::nullopt;
        found += converter.AppendWindow(programmes, from, to);
        if (to && !converter.HasProgrammeFrom(from))
            pipeline.Skip(*ask + 1, (channel + 1) * daysAsked);
    }
    if (channel >= 0)
        finishChannel(channels[channel]);
    guide.Head = head.toUtf8();
    return guide;
}
