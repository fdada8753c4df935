#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <unordered_map>

class TMemIniFile;
struct TProgramPlaces;

// The genre names of section "Genre" of a genre file, taken once so that a look-up per programme
// costs no text conversion. Codes compare as the ini keys do: letter case ignored, nothing trimmed.
class TGenreTable {
public:
    explicit TGenreTable(const TMemIniFile& genreFile);

    // The name of a genre code as it stands in XML content (references as written, a bare "&" or "<"
    // escaped), empty when the code has none.
    std::string_view Name(std::string_view code) const;
    // The name of the DVB content class of a code (0 to 255) with no name of its own: the name of
    // its first hexadecimal digit's code, 25 (0x19) giving that of 16 (0x10). Empty otherwise.
    std::string_view ClassName(std::string_view code) const;

private:
    struct THash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, std::string, THash, std::equal_to<>> FNames; // folded code -> name
};

// The genre file the program reads: "EnglishGenres.lng", one of the run's data files.
QString GenreFileName(const TProgramPlaces& places);
