/*
 * Reads the server's EPG replies with a SAX parser in three ways. TFormatDMSEPG re-indents a
 * reply, writing elements of levels 0 and 1 with their attributes, the level-2 containers, and
 * leaf elements with their text. TDMSEpgToXmltv, built on it, collects each programme's titles,
 * events, descriptions and genre lines and writes an XMLTV programme element when the programme
 * ends, handing output to a taker a megabyte at a time and checking for a stop between the pieces
 * of long texts. When a channel was asked for, it can reject a reply naming another.
 * TDMSCountProgrammeItems only counts programme elements.
 */
#include "epg/DMSEpgReaders.h"

#include "base/Exceptions.h"
#include "epg/EpgTime.h"
#include "epg/XmltvText.h"
#include "server/RequestNumber.h"
#include "xml/EntityReferences.h"
#include "xml/SaxParser.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

constexpr std::string_view LineEnd = "\r\n";

// One resize for all pieces: an append call per piece costs more than the copying.
template <typename Text>
void AppendPieces(Text& out, std::initializer_list<std::string_view> pieces)
{
    // Sums the sizes first so the buffer is resized once; empty pieces skip memcpy, as their data
    // pointer may be null and memcpy must not get a null pointer even for zero bytes.
    std::size_t total = 0;
    for (std::string_view piece : pieces)
        total += piece.size();
    const auto start = out.size();
    out.resize(start + static_cast<decltype(out.size())>(total));
    char* at = out.data() + start;
    for (std::string_view piece : pieces) {
        if (!piece.empty())
            std::memcpy(at, piece.data(), piece.size());
        at += piece.size();
    }
}

constexpr TXmltvTextTag TitleTag{"    <title", "</title>\r\n"};
constexpr TXmltvTextTag SubTitleTag{"    <sub-title", "</sub-title>\r\n"};
constexpr TXmltvTextTag DescTag{"    <desc", "</desc>\r\n"};

bool IsContainer(std::string_view name) { return name == "titles" || name == "events" || name == "descriptions"; }

} // namespace

// Keeps the buffer: a reader converts reply after reply, and regrowing it costs more than the text.
void TFormatDMSEPG::Clear() { FOutput.resize(0); }

void TFormatDMSEPG::StartElement(std::string_view NodeName)
{
    // Levels 0 and 1 are written at their start tag with attributes; level-2 containers get a bare
    // tag; leaves are written at their end, when their text is known.
    if (FLevel <= 1) {
        AppendPieces(FOutput, {Indent(FLevel), "<", NodeName, QuoteAttr(), ">", LineEnd});
    } else if (FLevel == 2 && IsContainer(NodeName)) {
        AppendPieces(FOutput, {Indent(2), "<", NodeName, ">", LineEnd});
    }
}

void TFormatDMSEPG::EndElement(std::string_view NodeName)
{
    if (FLevel == 1 || (FLevel == 2 && IsContainer(NodeName))) {
        AppendPieces(FOutput, {Indent(FLevel), "</", NodeName, ">", LineEnd});
    } else if (FLevel == 2 || FLevel == 3) {
        // Leaves at levels 2 and 3 are written whole, with the text collected for that level.
        AppendPieces(FOutput, {Indent(FLevel), "<", NodeName, ">", Texts[static_cast<std::size_t>(FLevel)], "</", NodeName, ">", LineEnd});
    }
}

TDMSEpgToXmltv::TDMSEpgToXmltv(const TMemIniFile& EnglishGenres) : FEnglishGenres(EnglishGenres) {}

void TDMSEpgToXmltv::Clear()
{
    // Clears the output and the programme being built and resets the per-reply counts and flags,
    // so one reader converts reply after reply.
    TFormatDMSEPG::Clear();
    ClearProgramme();
    FProgrammeCount = 0;
    FForeignProgrammeCount = 0;
    FOutputTaken = false;
    FSuspectsStrayReply = false;
}

void TDMSEpgToXmltv::ClearProgramme()
{
    FTitles.clear();
    FSubTitles.clear();
    FDescriptions.clear();
    FCopies.clear();
    FCategory.clear();
}

// Every depth-1 element is a programme, and its start tag says so: one of another name would not
// match the end tag written for it.
void TDMSEpgToXmltv::StartElement(std::string_view)
{
    // Only programme elements, at level 1, carry attributes the XMLTV output needs.
    if (FLevel != 1)
        return;
    const auto wellFormed = [](std::string& out, std::string_view value) -> std::string_view {
        out.clear();
        AppendWellFormedXml(value, out, true);
        return out;
    };
    if (FAsked) {
        // A programme naming another channel is counted; when the asked channel is not confirmed,
        // the reply is rejected at once.
        if (!NamesEpgChannel(Attr.Value("channel"), FAsked->EpgId)) {
            ++FForeignProgrammeCount;
            if (FAsked->Unconfirmed)
                RaiseForeignProgramme();
        }
        // Programmes are written under the asked channel's id, not the one the reply names.
        FChannel = FAsked->Id;
    } else {
        // With no asked channel, the reply's own channel attribute is used, made well-formed.
        wellFormed(FChannel, Attr.Value("channel"));
    }
    FAttributes.clear();
    AppendProgrammeAttributes(FAttributes, wellFormed(FStart, Attr.Value("start")), wellFormed(FStop, Attr.Value("stop")),
                              FChannel, FZone);
}

void TDMSEpgToXmltv::RaiseForeignProgramme()
{
    // Before any output was handed over, the whole reply can be dropped as one nobody asked for;
    // afterwards the error can only report the channel.
    FSuspectsStrayReply = !FOutputTaken;
    if (FSuspectsStrayReply)
        throw Exception(QStringLiteral("The reply names another channel than the one asked for"));
    // Its first programmes are written already; whether the rest is an unasked reply's cannot be
    // told any more.
    throw Exception(QStringLiteral("The reply for channel %1 names another channel after programmes of its own, and it "
                                   "came where the server may have sent replies nobody asked for")
                        .arg(QString::fromStdString(FAsked->Id)));
}

void TDMSEpgToXmltv::Keep(std::vector<TKeptText>& texts)
{
    // A text still inside the reply is kept as a view of it; any other is copied into FCopies and
    // kept by offset with a null pointer, as FCopies may move when it grows.
    const std::string_view text = Texts[3];
    if (IsInReply(text)) {
        texts.push_back({text, std::string_view::npos, TextAttributes()});
    } else {
        texts.push_back({{nullptr, text.size()}, FCopies.size(), TextAttributes()});
        FCopies.append(text);
    }
}

std::string_view TDMSEpgToXmltv::TextOf(const TKeptText& kept) const
{
    // CopyAt npos marks a view into the reply; otherwise the text is read back from FCopies at its
    // offset.
    return kept.CopyAt == std::string_view::npos ? kept.Text : std::string_view(FCopies).substr(kept.CopyAt, kept.Text.size());
}

void TDMSEpgToXmltv::EndElement(std::string_view NodeName)
{
    if (FLevel == 3) {
        if (NodeName == "title")
            Keep(FTitles);
        else if (NodeName == "event")
            Keep(FSubTitles);
        else if (NodeName == "description")
            Keep(FDescriptions);
    } else if (FLevel == 2 && NodeName == "content") {
        // Only the last code of a programme counts, even when it names no genre, unless every one does.
        if (!FEveryGenre)
            FCategory.clear();
        const std::size_t lineStart = FCategory.size();
        std::string_view genre = FEnglishGenres.Name(Texts[2]);
        // When the code names no genre, its class name is used if that fallback is on.
        if (genre.empty() && FGenreClassFallback)
            genre = FEnglishGenres.ClassName(Texts[2]);
        if (!genre.empty()) {
            AppendPieces(FCategory, {Indent(2), "<category lang=\"en\">", genre, "</category>", LineEnd});
            // A category line cannot occur inside another: its genre holds no "<".
            if (FCategory.find(std::string_view(FCategory).substr(lineStart)) < lineStart)
                FCategory.resize(lineStart);
        }
    } else if (FLevel == 1) {
        // The programme is written, its texts cleared and counted at its end tag.
        EndProgramme();
        ClearProgramme();
        ++FProgrammeCount;
    }
}

namespace {

// Long texts are made well-formed this many bytes at a time.
constexpr std::size_t TextPieceSize = 1024 * 1024;

} // namespace

bool TDMSEpgToXmltv::IsBlank(std::string_view text)
{
    // Most texts start with a character that stays as it is: no conversion for them.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n')
            continue;
        // Leading white space is skipped; a first character that is printable ASCII other than "&"
        // settles that the text is not blank, while a control byte, "&" or a non-ASCII byte needs
        // the conversion to decide.
        if (byte > 0x20 && byte < 0x80 && byte != '&')
            return false;
        break;
    }
    while (!text.empty()) {
        // Converted a megabyte at a time, checking for a stop between pieces, until a piece is not
        // blank.
        const std::size_t cut = WellFormedXmlCut(text, TextPieceSize);
        FScratch.clear();
        AppendWellFormedXml(text.substr(0, cut), FScratch, false);
        if (!IsBlankXmlText(FScratch))
            return false;
        text.remove_prefix(cut);
        CheckStop();
    }
    return true;
}

void TDMSEpgToXmltv::AppendLine(std::string& out, const TXmltvTextTag& tag, std::string_view attributes, std::string_view text, bool spill)
{
    out.append(tag.Open).append(attributes).push_back('>');
    // A reference cut in two shows past what the view shows.
    text = Utf8Start(text, FTextLimit);
    if (FRawTexts) {
        // With FRawTexts set, the text goes in unconverted and its offset and length in out are
        // recorded.
        FRawTexts->push_back({out.size(), text.size()});
        out.append(text).append(tag.Close);
        return;
    }
    for (;;) {
        const std::size_t cut = WellFormedXmlCut(text, TextPieceSize);
        AppendWellFormedXml(text.substr(0, cut), out, false);
        text.remove_prefix(cut);
        if (text.empty())
            break;
        CheckStop();
        // Between pieces of a long text, out is spilled when allowed, so it does not grow with the
        // text.
        if (spill)
            Spill(out);
    }
    out.append(tag.Close);
}

int TDMSEpgToXmltv::AppendTextLines(std::string& out, const TXmltvTextTag& tag, const std::vector<TKeptText>& texts, bool omitBlank,
                                    bool spill)
{
    int appended = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string_view text = TextOf(texts[i]);
        const auto same = [&](const TKeptText& earlier) { return earlier.Attributes == texts[i].Attributes && TextOf(earlier) == text; };
        // With FDropRepeatedTexts, a text equal to an earlier one with the same attributes is
        // skipped; each text is compared with all before it.
        if (FDropRepeatedTexts && std::any_of(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(i), same))
            continue;
        if (!omitBlank || !IsBlank(text)) {
            AppendLine(out, tag, texts[i].Attributes, text, spill);
            ++appended;
        }
    }
    return appended;
}

void TDMSEpgToXmltv::AppendProgrammeContent(std::string& out, bool spill)
{
    // Blank titles are always left out; with none left, the first non-blank sub-title also serves
    // as the title, else FallbackTitle.
    if (AppendTextLines(out, TitleTag, FTitles, true, spill) == 0) {
        const auto stand = std::find_if(FSubTitles.begin(), FSubTitles.end(),
                                        [this](const TKeptText& subTitle) { return !IsBlank(TextOf(subTitle)); });
        if (stand != FSubTitles.end())
            AppendLine(out, TitleTag, stand->Attributes, TextOf(*stand), spill);
        else
            AppendLine(out, TitleTag, {}, FallbackTitle, spill);
    }
    AppendTextLines(out, SubTitleTag, FSubTitles, FOmitBlankTexts, spill);
    AppendTextLines(out, DescTag, FDescriptions, FOmitBlankTexts, spill);
    out.append(FCategory);
}

void TDMSEpgToXmltv::WriteWellFormed(std::string_view text, QByteArray& out, const std::function<void(const QByteArray&)>& take,
                                     const std::atomic<bool>* stop)
{
    std::string piece;
    while (!text.empty()) {
        const std::size_t cut = WellFormedXmlCut(text, TextPieceSize);
        piece.clear();
        AppendWellFormedXml(text.substr(0, cut), piece, false);
        out.append(piece.data(), static_cast<qsizetype>(piece.size()));
        text.remove_prefix(cut);
        // Hands out the output each time it reaches a megabyte, and checks the stop flag after
        // every piece.
        if (take && out.size() >= static_cast<qsizetype>(TextPieceSize)) {
            take(out);
            out.resize(0);
        }
        if (stop && *stop)
            RaiseAborted();
    }
}

void TDMSEpgToXmltv::Spill(std::string& out)
{
    FOutput.append(out.data(), static_cast<qsizetype>(out.size()));
    out.clear();
    // Moves out into FOutput and hands FOutput over once it reaches a megabyte; FOutputTaken
    // records that output has left, which RaiseForeignProgramme depends on.
    if (FTake && FOutput.size() >= static_cast<qsizetype>(TextPieceSize)) {
        FTake(FOutput);
        FOutputTaken = true;
        FOutput.resize(0);
    }
}

void TDMSEpgToXmltv::EndProgramme()
{
    FProgramme.clear();
    FProgramme.append(Indent(1)).append("<programme").append(FAttributes).append(">\r\n");
    // Content may be spilled while it is appended, so the start of a programme can be handed over
    // before its end tag is written.
    AppendProgrammeContent(FProgramme, true);
    FProgramme.append(Indent(1)).append("</programme>\r\n");
    Spill(FProgramme);
}

// A reply that ends inside a programme broke off: its last programme would be written unclosed, or
// short of what the server meant to send.
void TDMSEpgToXmltv::EndDocument()
{
    // A level of 1 or more at the end of the document means a programme element was left open.
    if (FLevel >= 1)
        throw ERwTextParserEOF();
}

void TDMSCountProgrammeItems::StartElement(std::string_view NodeName)
{
    // Counts every element named programme, at any level.
    if (NodeName == "programme")
        ++FCount;
}

void TDMSCountProgrammeItems::EndElement(std::string_view) {}
