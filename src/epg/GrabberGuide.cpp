/*
 * Builds the grabber's guide. GrabberGuide asks the server once for each distinct channel over the
 * whole day window and converts each reply into a TGrabberProgrammes. That converter keeps each
 * programme's element text and the places of its raw texts. AppendWindow then writes the
 * programmes that start inside the window, in channel and start order, with stop times clipped to
 * the next programme. Programmes go to the take callback channel by channel, while channel
 * elements for channels that had any programme gather in the returned head. Failed channels are
 * listed as left out. The language helpers turn a server language code into a lang attribute.
 */
#include "epg/GrabberGuide.h"

#include "base/Exceptions.h"
#include "base/ServerZone.h"
#include "epg/EpgTime.h"
#include "epg/GrabPipeline.h"
#include "epg/XmltvText.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <exception>
#include <numeric>

namespace {

// DVB gives ISO 639-2 codes (bibliographic or terminology form); XMLTV consumers expect the
// two-letter ISO 639-1 code where one exists.
std::string_view TwoLetterLanguage(std::string_view code)
{
    // Sorted by the three-letter code, as the binary search below requires: "ger" finds "de", and
    // "xyz" is not found and comes back unchanged.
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
    // When no entry matches, the result views the caller's own text, so it must not outlive it;
    // LanguageAttribute copies it at once.
    return found != std::end(codes) && found->first == code ? found->second : code;
}

// ` lang="xx"` for a server's language code: ISO 639-1 where the code has one, else the code
// itself in lower case; nothing for a code that is no language (empty, "und", not two or three
// letters), so no server text reaches the attribute.
std::string LanguageAttribute(std::string_view serverCode)
{
    // "EN" gives ` lang="en"`, "Deu" gives ` lang="de"`, "tlh" stays "tlh", and "e", "engl", "x1"
    // or "UND" give nothing.
    if (serverCode.size() < 2 || serverCode.size() > 3)
        return {};
    std::string code;
    for (const char c : serverCode) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return {};
        // Setting bit 0x20 lowers only ASCII letters, which is all that reaches here.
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
    FGenreClassFallback = true;
    FDropRepeatedTexts = true;
    // AppendWindow later reads FTexts as spans of FElements that are written through
    // WriteWellFormed rather than copied as they stand.
    FRawTexts = &FTexts;
}

// The pipeline clears the converter before each reply, so these lists hold one reply at a time; a
// reply may still hold several Channel values.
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
    // Each record stores offsets, not text: for instance, with 100 bytes already in FElements, 60
    // bytes of attributes and 400 of content, At is 100, AttributesSize 60 and ContentSize 400,
    // and TextsAt to TextsEnd bounds its entries in FTexts.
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
    // Indexes are sorted rather than records, so the stored offsets stay valid. The sort is
    // stable, so of several programmes with the same channel and start, the first one stored is
    // written and the rest are skipped below.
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
        // The window is half-open: a programme starting exactly at to is left out, and so is one
        // that started before from, even if it runs on into the window.
        if (programme.Start < from || (to && programme.Start >= *to))
            continue;
        // The next programme is the first later start on the same channel; duplicates with an
        // equal start are passed over.
        const TProgramme* next = nullptr;
        for (std::size_t j = i + 1; j < order.size() && !next; ++j) {
            const TProgramme& candidate = FProgrammes[order[j]];
            if (candidate.Channel != programme.Channel)
                break;
            if (candidate.Start > programme.Start)
                next = &candidate;
        }
        const std::string* stopText = &programme.StopText;
        // A stop before the start is written as the start itself. A stop after the next
        // programme's start is clipped to it: 20:00 to 21:30 followed by 21:00 is written as
        // ending at 21:00.
        if (programme.Stop < programme.Start)
            stopText = &programme.StartText;
        else if (next && programme.Stop > next->Start)
            stopText = &next->StartText;
        out.append(Indent(1).data(), static_cast<qsizetype>(Indent(1).size())).append("<programme");
        // An unchanged stop reuses the stored attribute text; a changed one has its attributes
        // rebuilt from the texts.
        if (stopText == &programme.StopText) {
            out.append(FElements.data() + programme.At, static_cast<qsizetype>(programme.AttributesSize));
        } else {
            attributes.clear();
            AppendProgrammeAttributes(attributes, programme.StartText, *stopText, programme.Channel, FZone);
            out.append(attributes.data(), static_cast<qsizetype>(attributes.size()));
        }
        out.append(">\r\n");
        // The bytes between raw texts are copied as they stand, each raw text goes through
        // WriteWellFormed, and the rest is copied up to the end of the content.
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

QString GrabberChannelElement(const TGrabEntry& entry, const TChannelLook& look, const QString& logoServer)
{
    // The grab-file text is "name\\category\\root"; a name may hold a backslash itself.
    const qsizetype rootAt = entry.Value.lastIndexOf(u'\\');
    // "News\TV\Sat" gives the names "News" and "News\TV\Sat". "A\B" gives only the full text, and
    // so does a text whose only backslash comes first, because rootAt must be above 0.
    const qsizetype categoryAt = rootAt > 0 ? entry.Value.lastIndexOf(u'\\', rootAt - 1) : -1;
    QStringList names{entry.Value};
    if (categoryAt > 0)
        names.prepend(entry.Value.left(categoryAt));
    // A number of 0 or less adds no name.
    if (look.Number > 0)
        names.append(QString::number(look.Number));
    return XmltvChannelElement(entry, names, LogoAddress(logoServer, look.LogoPath));
}

TGrabberGuide GrabberGuide(const TGrabberJob& job, const std::function<void(const QByteArray&)>& take,
                           const std::atomic<bool>& stop)
{
    QList<TGrabEntry> channels;
    QSet<QString> named;
    for (const TGrabEntry& entry : job.Channels) {
        // For a key that appears twice, the first entry in file order is kept.
        if (!named.contains(entry.Key))
            channels.append(entry);
        named.insert(entry.Key);
    }
    // One request per channel for the whole window; the server leaves out what starts after its end.
    const QDateTime firstMidnight = ServerWallClockTime(job.FirstDay, QTime(0, 0), job.ServerZone);
    // Requests carry the window in the server's clock. from and to below hold the same midnights
    // as wall-clock seconds for filtering: with Days 2, to is from plus 172800. With no Days there
    // is no end.
    const std::optional<QDateTime> end =
        job.Days ? std::optional(ServerWallClockTime(job.FirstDay.addDays(*job.Days), QTime(0, 0), job.ServerZone)) : std::nullopt;
    QList<TEpgAsk> asks;
    for (const TGrabEntry& entry : channels)
        asks.append({entry.Key, firstMidnight, end});
    TGrabPipeline pipeline(job.BaseURL, job.ServerZone, job.Http, job.Kind, std::move(asks), stop, TAfterFailure::GoOn);

    const std::int64_t from = WallClockMidnight(job.FirstDay.year(), job.FirstDay.month(), job.FirstDay.day());
    const std::optional<std::int64_t> to = job.Days ? std::optional(from + std::int64_t{86400} * *job.Days) : std::nullopt;
    TGrabberProgrammes converter(job.Genres);
    converter.SetServerZone(job.ServerZone);
    QString head = XmltvDocumentHead();
    TGrabberGuide guide;
    QByteArray programmes;
    std::exception_ptr firstFailure;
    int fetched = 0;
    for (qsizetype channel = 0; channel < channels.size(); ++channel) {
        try {
            pipeline.ConvertNext(converter);
        } catch (const EGetError& e) {
            // The first failure is kept, to be raised if no channel is fetched at all.
            firstFailure = firstFailure ? firstFailure : std::current_exception();
            // A server that gives no reply at all is away rather than refusing one channel: asking it
            // for the others would only wait out their time-outs.
            const bool away = e.Failure().Step == TGetStep::Open || e.Failure().Step == TGetStep::Reply;
            // A failure at Open or Reply before any fetch raises at once. After at least one fetch
            // it leaves out this channel and every one after it: with five channels and failure at
            // index 2, indexes 2 to 4 are listed. Any other failure leaves out only this channel.
            if (away && fetched == 0)
                throw;
            for (qsizetype rest = channel; rest < (away ? channels.size() : channel + 1); ++rest)
                guide.LeftOut.append({channels[rest], ExceptionMessage(e)});
            if (away)
                break;
            continue;
        }
        ++fetched;
        guide.ChannelsNamedOtherwise += converter.ForeignProgrammeCount() > 0 ? 1 : 0;
        // Kept for its capacity.
        programmes.resize(0);
        const int found = converter.AppendWindow(programmes, from, to, take, &stop);
        // A channel with no programme in the window gets neither programmes nor a channel element.
        if (found > 0) {
            take(programmes);
            head += GrabberChannelElement(channels[channel], job.Looks.value(channels[channel].Key), job.LogoServer);
            ++guide.Channels;
            guide.Programmes += found;
        }
    }
    // Reached with no fetch only after failures that were not at Open or Reply. An empty channel
    // list returns a guide that holds only the head.
    if (fetched == 0 && firstFailure)
        std::rethrow_exception(firstFailure);
    guide.Head = head.toUtf8();
    return guide;
}
