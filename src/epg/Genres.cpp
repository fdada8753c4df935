#include "epg/Genres.h"

#include "base/MemIniFile.h"
#include "base/ProgramFiles.h"
#include "xml/EntityReferences.h"

#include <QString>

#include <array>
#include <utility>

namespace {

// The ini document's own key folding, so both sides agree on every code.
std::string Folded(const QString& code) { return code.toCaseFolded().toStdString(); }

} // namespace

TGenreTable::TGenreTable(const TMemIniFile& genreFile)
{
    for (const TIniLine& line : genreFile.ReadSectionValues(QStringLiteral("Genre")))
        if (line.IsEntry) {
            // An edited genre file must not break the guide: a bare "&" or "<" is escaped.
            std::string name;
            AppendWellFormedXml(line.Value.toStdString(), name, false);
            FNames.insert_or_assign(Folded(line.Key), std::move(name));
        }
}

std::string_view TGenreTable::Name(std::string_view code) const
{
    // Codes are short ASCII numbers; fold those on the stack, anything else the long way.
    std::array<char, 16> ascii;
    bool isShortAscii = code.size() <= ascii.size();
    for (std::size_t i = 0; isShortAscii && i < code.size(); ++i) {
        const char c = code[i];
        isShortAscii = static_cast<unsigned char>(c) < 0x80;
        ascii[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const auto found = isShortAscii
        ? FNames.find(std::string_view(ascii.data(), code.size()))
        : FNames.find(Folded(QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size()))));
    return found == FNames.end() ? std::string_view() : std::string_view(found->second);
}

std::string_view TGenreTable::ClassName(std::string_view code) const
{
    if (code.empty() || code.size() > 3 || !Name(code).empty())
        return {};
    int value = 0;
    for (const char c : code) {
        if (c < '0' || c > '9')
            return {};
        value = value * 10 + (c - '0');
    }
    if (value > 255 || value % 16 == 0)
        return {};
    return Name(std::to_string(value & 0xF0));
}

QString GenreFileName(const TProgramPlaces& places) { return places.DataFile(QStringLiteral("EnglishGenres.lng")); }
