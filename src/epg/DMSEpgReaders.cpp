#include "epg/DMSEpgReaders.h"

#include "epg/EpgTime.h"
#include "epg/XmltvText.h"
#include "xml/EntityReferences.h"
#include "xml/SaxParser.h"

#include <cstring>
#include <initializer_list>

namespace {

constexpr std::string_view LineEnd = "\r\n";

// One resize for all pieces: an append call per piece costs more than the copying.
template <typename Text>
void AppendPieces(Text& out, std::initializer_list<std::string_view> pieces)
{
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

bool IsContainer(std::string_view name) { return name == "titles" || name == "events" || name == "descriptions"; }

} // namespace

// Keeps the buffer: a reader converts reply after reply, and regrowing it costs more than the text.
void TFormatDMSEPG::Clear() { FOutput.resize(0); }

void TFormatDMSEPG::StartElement(std::string_view NodeName)
{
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
        AppendPieces(FOutput, {Indent(FLevel), "<", NodeName, ">", Texts[static_cast<std::size_t>(FLevel)], "</", NodeName, ">", LineEnd});
    }
}

TDMSEpgToXmltv::TDMSEpgToXmltv(const TMemIniFile& EnglishGenres) : FEnglishGenres(EnglishGenres) {}

void TDMSEpgToXmltv::Clear()
{
    TFormatDMSEPG::Clear();
    ClearProgramme();
}

void TDMSEpgToXmltv::ClearProgramme()
{
    FTitles.clear();
    FSubTitles.clear();
    FDescriptions.clear();
    FCategory.clear();
}

// Every depth-1 element is a programme, and its start tag says so: one of another name would not
// match the end tag written for it.
void TDMSEpgToXmltv::StartElement(std::string_view)
{
    if (FLevel != 1)
        return;
    const auto wellFormed = [](std::string& out, std::string_view value) -> std::string_view {
        out.clear();
        AppendWellFormedXml(value, out, true);
        return out;
    };
    FAttributes.clear();
    AppendProgrammeAttributes(FAttributes, wellFormed(FStart, Attr.Value("start")), wellFormed(FStop, Attr.Value("stop")),
                              wellFormed(FChannel, Attr.Value("channel")));
}

void TDMSEpgToXmltv::EndElement(std::string_view NodeName)
{
    if (FLevel == 3) {
        if (NodeName == "title")
            AppendTextLine(FTitles, "title", {});
        else if (NodeName == "event")
            AppendTextLine(FSubTitles, "sub-title", {});
        else if (NodeName == "description")
            AppendTextLine(FDescriptions, "desc", {});
    } else if (FLevel == 2 && NodeName == "content") {
        // Only the last code of a programme counts, even when it names no genre.
        FCategory.clear();
        AppendCategoryLine();
    } else if (FLevel == 1) {
        EndProgramme();
        ClearProgramme();
    }
}

void TDMSEpgToXmltv::AppendTextLine(std::string& lines, std::string_view tag, std::string_view attributes)
{
    const std::size_t lineStart = lines.size();
    AppendPieces(lines, {Indent(2), "<", tag, attributes, ">"});
    const std::size_t textStart = lines.size();
    AppendWellFormedXml(Texts[3], lines, false);
    if (FOmitBlankTexts && IsBlankXmlText(std::string_view(lines).substr(textStart))) {
        lines.resize(lineStart);
        return;
    }
    AppendPieces(lines, {"</", tag, ">", LineEnd});
}

void TDMSEpgToXmltv::AppendCategoryLine()
{
    const std::string_view genre = FEnglishGenres.Name(Texts[2]);
    if (!genre.empty())
        AppendPieces(FCategory, {Indent(2), "<category lang=\"en\">", genre, "</category>", LineEnd});
}

void TDMSEpgToXmltv::EndProgramme()
{
    AppendPieces(FOutput, {Indent(1), "<programme", FAttributes, ">", LineEnd, FTitles, FSubTitles, FDescriptions, FCategory,
                           Indent(1), "</programme>", LineEnd});
}

// A reply that ends inside a programme broke off: its last programme would be written unclosed, or
// short of what the server meant to send.
void TDMSEpgToXmltv::EndDocument()
{
    if (FLevel >= 1)
        throw ERwTextParserEOF();
}

void TDMSCountProgrammeItems::StartElement(std::string_view NodeName)
{
    if (NodeName == "programme")
        ++FCount;
}

void TDMSCountProgrammeItems::EndElement(std::string_view) {}
