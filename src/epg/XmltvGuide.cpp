/*
 * Reads the converter's XMLTV programme elements back into rows for the guide view.
 * ReadGuideProgrammes wraps the elements in one root so they parse as a document. TGuideReader
 * starts a row at each programme and parses its start and stop through XmltvTime. It then fills
 * the title, categories and description as their elements close, each text cut to GuideTextLimit
 * bytes.
 */
#include "epg/XmltvGuide.h"

#include "xml/EntityReferences.h"
#include "xmlreader/CustomXmlReader.h"

#include <QTimeZone>

#include <algorithm>
#include <charconv>

namespace {

bool ReadNumber(std::string_view text, int& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Every byte must be consumed, so "1a" fails instead of reading as 1, and an empty field fails
    // too.
    return error == std::errc() && end == text.data() + text.size();
}

// Depth 0 is the element wrapped around the programmes, depth 1 a programme, depth 2 its parts.
class TGuideReader : public TCustomXmlReader {
public:
    explicit TGuideReader(std::vector<TGuideProgramme>& programmes) : Programmes(programmes) { EvaluateEnteties = true; }

    std::vector<TGuideProgramme>& Programmes;

protected:
    void StartElement(std::string_view NodeName) override
    {
        // Only elements named programme at programme depth start a row; an element of that name
        // deeper down is ignored.
        if (FLevel == 1 && NodeName == "programme") {
            TGuideProgramme& programme = Programmes.emplace_back();
            programme.StartStamp = Attr.ValueText("start");
            programme.StopStamp = Attr.ValueText("stop");
            programme.Start = XmltvTime(Attr.Value("start"));
            programme.Stop = XmltvTime(Attr.Value("stop"));
        }
    }

    // The text up to GuideTextLimit bytes, which fill a cell: the guide holds tens of thousands.
    QString CellText() const
    {
        const std::string_view text = Utf8Start(Texts[static_cast<std::size_t>(FLevel)], GuideTextLimit);
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }

    void EndElement(std::string_view NodeName) override
    {
        // Only a programme's direct children fill it, and nothing is filled before the first
        // programme has started a row.
        if (FLevel != 2 || Programmes.empty())
            return;
        TGuideProgramme& programme = Programmes.back();
        // Only the first title and the first description are kept, while every category is
        // appended.
        if (NodeName == "title" && programme.Title.isEmpty()) {
            programme.Title = CellText();
        } else if (NodeName == "category") {
            if (!programme.Category.isEmpty())
                programme.Category += QStringLiteral(", ");
            programme.Category += CellText();
        } else if (NodeName == "desc" && programme.Description.isEmpty()) {
            const QString text = CellText();
            // Cuts at the first CR or LF, so "News\r\nMore" becomes "News".
            const auto lineEnd = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c == u'\r' || c == u'\n'; });
            programme.Description = text.left(lineEnd - text.cbegin());
        }
    }
};

} // namespace

QDateTime XmltvTime(std::string_view stamp)
{
    const std::size_t blank = stamp.find(' ');
    const std::string_view digits = stamp.substr(0, blank);
    const std::string_view offset = blank == std::string_view::npos ? std::string_view() : stamp.substr(blank + 1);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // With 12 digits the seconds stay 0; with 14 they are read from the last two digits.
    if ((digits.size() != 12 && digits.size() != 14) || !ReadNumber(digits.substr(0, 4), year)
        || !ReadNumber(digits.substr(4, 2), month) || !ReadNumber(digits.substr(6, 2), day)
        || !ReadNumber(digits.substr(8, 2), hour) || !ReadNumber(digits.substr(10, 2), minute)
        || (digits.size() == 14 && !ReadNumber(digits.substr(12, 2), second)))
        return {};
    int offsetSeconds = 0;
    if (!offset.empty()) {
        int hours = 0, minutes = 0;
        if (offset.size() != 5 || (offset[0] != '+' && offset[0] != '-') || !ReadNumber(offset.substr(1, 2), hours)
            || !ReadNumber(offset.substr(3, 2), minutes))
            return {};
        // For example, "-0130" gives -(3600 + 1800) = -5400 seconds.
        offsetSeconds = (offset[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return {};
    // The offset builds a fixed-offset zone, so a stamp without one is taken as UTC; the instant
    // is then turned into the machine's local time.
    return QDateTime(date, time, QTimeZone(offsetSeconds)).toLocalTime();
}

void ReadGuideProgrammes(QByteArrayView programmeElements, std::vector<TGuideProgramme>& programmes)
{
    TGuideReader reader(programmes);
    // The wrapper element is depth 0, which puts each programme at depth 1 as the reader expects.
    reader.ParseUTF8String("<guide>" + programmeElements.toByteArray() + "</guide>");
}
