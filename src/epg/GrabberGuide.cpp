#include "epg/GrabberGuide.h"

#include "epg/EpgTime.h"
#include "epg/GrabPipeline.h"
#include "epg/XmltvText.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <numeric>

namespace {

// DVB gives ISO 639-2 codes (bibliographic or terminology form); XMLTV consumers expect the
// two-letter ISO 639-1 code where one exists.
std::string_view TwoLetterLanguage(std::string_view code)
{
    static constexpr std::pair<std::string_view, std::string_view> codes[] = {
        {"alb", "sq"}, {"ara", "ar"}, {"baq", "eu"}, {"bos", "bs"}, {"bul", "bg"}, {"cat", "ca"}, {"ces", "cs"},
        {"chi", "zh"}, {"cym", "cy"}, {"cze", "cs"}, {"dan", "da"}, {"deu", "de"}, {"dut", "nl"}, {"ell", "el"},
        {"eng", "en"}, {"est", "et"}, {"eus", "eu"}, {"fas", "fa"}, {"fin", "fi"}, {"fra", "fr"}, {"fre", "fr"},
        {"ger", "de"}, {"gle", "ga"}, {"glg", "gl"}, {"gre", "el"}, {"heb", "he"}, {"hin", "hi"}, {"hrv", "hr"},
        {"hun", "hu"}, {"ice", "is"}, {"ind", "id"}, {"isl", "is"}, {"ita", "it"}, {"jpn", "ja"}, {"kor", "ko"},
        {"lav", "lv"}, {"lit", "lt"}, {"ltz", "lb"}, {"mac", "mk"}, {"may", "ms"}, {"mkd", "mk"}, {"msa", "ms"},
        {"nld", "nl"}, {"nno", "nn"}, {"nob", "nb"}, {"nor", "no"}, {"per", "fa"}, {"pol", "pl"}, {"por", "pt"},
        {"ron", "ro"}, {"rum", "ro"}, {"rus", "ru"}, {"slk", "sk"}, {"slo", "sk"}, {"slv", "sl"}, {"spa", "es"},
        {"sqi", "sq"}, {"srp", "sr"}, {"swe", "sv"}, {"tha", "th"}, {"tur", "tr"}, {"ukr", "uk"}, {"vie", "vi"},
        {"wel", "cy"}, {"zho", "zh"},
    };
    const auto found = std::lower_bound(std::begin(codes), std::end(codes), code,
                                        [](const auto& entry, std::string_view key) { return entry.first < key; });
    return found != std::end(codes) && found->first == code ? found->second : code;
}

// ` lang="xx"` for a server's language code: ISO 639-1 where the code has one, else the code
// itself in lower case; nothing for a code that is no language (empty, "und", not two or three
// letters), so no server text reaches the attribute.
std::string LanguageAttribute(std::string_view serverCode)
{
    if (serverCode.size() < 2 || serverCode.size() > 3)
        return {};
    std::string code;
    for (const char c : serverCode) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return {};
        code += static_cast<char>(c | 0x20);
    }
    if (code == "und")
        return {};
    return " lang=\"" + std::string(TwoLetterLanguage(code)) + '"';
}

} // namespace

TGrabberProgrammes::TGrabberProgrammes(const TMemIniFile& EnglishGenres) : TDMSEpgToXmltv(EnglishGenres)
{
    FOmitBlankTexts = true;
    FEveryGenre = true;
    FDropRepeatedTexts = true;
    FRawTexts = &FTexts;
}

void TGrabberProgrammes::Clear()
{
    TDMSEpgToXmltv::Clear();
    FProgrammes.clear();
    FElements.clear();
    FTexts.clear();
}

std::string TGrabberProgrammes::TextAttributes() const { return LanguageAttribute(Attr.Value("lng")); }

void TGrabberProgrammes::EndProgramme()
{
    const std::size_t at = FElements.size();
    FElements.append(FAttributes);
    const std::size_t contentAt = FElements.size();
    const std::size_t textsAt = FTexts.size();
    AppendProgrammeContent(FElements, false);
    // The times were converted with the start tag, so they read here.
    FProgrammes.push_back({DMSWallClockSeconds(FStart), DMSWallClockSeconds(FStop), FChannel, FStart, FStop, at,
                           contentAt - at, FElements.size() - contentAt, textsAt, FTexts.size()});
}

int TGrabberProgrammes::AppendWindow(QByteArray& out, std::int64_t from, std::optional<std::int64_t> to,
                                     const std::function<void(const QByteArray&)>& take, const std::atomic<bool>* stop) const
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
        out.append(">\r\n");
        std::size_t written = programme.At + programme.AttributesSize;
        for (std::size_t text = programme.TextsAt; text < programme.TextsEnd; ++text) {
            const TTextPlace& place = FTexts[text];
            out.append(FElements.data() + written, static_cast<qsizetype>(place.At - written));
            WriteWellFormed(std::string_view(FElements).substr(place.At, place.Size), out, take, stop);
            written = place.At + place.Size;
        }
        const std::size_t contentEnd = programme.At + programme.AttributesSize + programme.ContentSize;
        out.append(FElements.data() + written, static_cast<qsizetype>(contentEnd - written));
        out.append(Indent(1).data(), static_cast<qsizetype>(Indent(1).size())).append("</programme>\r\n");
        ++appended;
    }
    return appended;
}

bool TGrabberProgrammes::HasProgrammeFrom(std::int64_t from) const
{
    return std::any_of(FProgrammes.begin(), FProgrammes.end(), [from](const TProgramme& programme) { return programme.Start >= from; });
}

QString GrabberChannelElement(const TGrabEntry& entry)
{
    // The grab-file text is "name\\category\\root"; a name may hold a backslash itself.
    const qsizetype rootAt = entry.Value.lastIndexOf(u'\\');
    const qsizetype categoryAt = rootAt > 0 ? entry.Value.lastIndexOf(u'\\', rootAt - 1) : -1;
    if (categoryAt <= 0)
        return XmltvChannelElement(entry);
    return XmltvChannelElement(entry, {entry.Value.left(categoryAt), entry.Value});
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
    TGrabPipeline pipeline(job.BaseURL, job.Http, job.Kind, std::move(asks), stop);

    TGrabberProgrammes converter(job.Genres);
    QString head = XmltvDocumentHead();
    TGrabberGuide guide;
    QByteArray programmes;
    int found = 0;
    const auto finishChannel = [&](const TGrabEntry& entry) {
        if (found > 0) {
            take(programmes);
            head += GrabberChannelElement(entry);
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
        found += converter.AppendWindow(programmes, from, to, take, &stop);
        if (to && !converter.HasProgrammeFrom(from))
            pipeline.Skip(*ask + 1, (channel + 1) * daysAsked);
    }
    if (channel >= 0)
        finishChannel(channels[channel]);
    guide.Head = head.toUtf8();
    return guide;
}
