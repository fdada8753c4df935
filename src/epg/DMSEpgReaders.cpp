#include "epg/DMSEpgReaders.h"

#include "epg/EpgTime.h"

#include <initializer_list>

namespace {

constexpr std::string_view LineEnd = "\r\n";

template <typename Text>
void AppendPieces(Text& out, std::initializer_list<std::string_view> pieces)
{
    for (std::string_view piece : pieces)
        out.append(piece.data(), static_cast<decltype(out.size())>(piece.size()));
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

void TDMSEpgToXmltv::StartElement(std::string_view NodeName)
{
    if (FLevel != 1)
        return;
    AppendPieces(FOutput, {Indent(1), "<", NodeName});
    AppendProgrammeAttributes(FOutput, Attr.Value("start"), Attr.Value("stop"), Attr.Value("channel"));
    AppendPieces(FOutput, {">", LineEnd});
}

void TDMSEpgToXmltv::EndElement(std::string_view NodeName)
{
    if (FLevel == 3) {
        const std::string& text = Texts[3];
        if (NodeName == "title")
            AppendPieces(FTitles, {Indent(2), "<title>", text, "</title>", LineEnd});
        else if (NodeName == "event")
            AppendPieces(FSubTitles, {Indent(2), "<sub-title>", text, "</sub-title>", LineEnd});
        else if (NodeName == "description")
            AppendPieces(FDescriptions, {Indent(2), "<desc>", text, "</desc>", LineEnd});
    } else if (FLevel == 2 && NodeName == "content") {
        // Only the last code of a programme counts, even when it names no genre.
        FCategory.clear();
        const std::string_view genre = FEnglishGenres.Name(Texts[2]);
        if (!genre.empty())
            AppendPieces(FCategory, {Indent(2), "<category lang=\"en\">", genre, "</category>", LineEnd});
    } else if (FLevel == 1) {
        AppendPieces(FOutput, {FTitles, FSubTitles, FDescriptions, FCategory, Indent(1), "</programme>", LineEnd});
        ClearProgramme();
    }
}

void TDMSCountProgrammeItems::StartElement(std::string_view NodeName)
{
    if (NodeName == "programme")
        ++FCount;
}

void TDMSCountProgrammeItems::EndElement(std::string_view) {}
