#include "xml/EntityReferences.h"

#include "xml/Utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

struct TNamedEntity {
    std::string_view Name;
    char32_t CodePoint;
};

// The character entities of HTML 4.01, plus "apos".
constexpr TNamedEntity kEntities[] = {
    {"quot", 0x0022}, {"amp", 0x0026}, {"apos", 0x0027}, {"lt", 0x003C}, {"gt", 0x003E},
    {"nbsp", 0x00A0}, {"iexcl", 0x00A1}, {"cent", 0x00A2}, {"pound", 0x00A3}, {"curren", 0x00A4},
    {"yen", 0x00A5}, {"brvbar", 0x00A6}, {"sect", 0x00A7}, {"uml", 0x00A8}, {"copy", 0x00A9},
    {"ordf", 0x00AA}, {"laquo", 0x00AB}, {"not", 0x00AC}, {"shy", 0x00AD}, {"reg", 0x00AE},
    {"macr", 0x00AF}, {"deg", 0x00B0}, {"plusmn", 0x00B1}, {"sup2", 0x00B2}, {"sup3", 0x00B3},
    {"acute", 0x00B4}, {"micro", 0x00B5}, {"para", 0x00B6}, {"middot", 0x00B7}, {"cedil", 0x00B8},
    {"sup1", 0x00B9}, {"ordm", 0x00BA}, {"raquo", 0x00BB}, {"frac14", 0x00BC}, {"frac12", 0x00BD},
    {"frac34", 0x00BE}, {"iquest", 0x00BF}, {"Agrave", 0x00C0}, {"Aacute", 0x00C1}, {"Acirc", 0x00C2},
    {"Atilde", 0x00C3}, {"Auml", 0x00C4}, {"Aring", 0x00C5}, {"AElig", 0x00C6}, {"Ccedil", 0x00C7},
    {"Egrave", 0x00C8}, {"Eacute", 0x00C9}, {"Ecirc", 0x00CA}, {"Euml", 0x00CB}, {"Igrave", 0x00CC},
    {"Iacute", 0x00CD}, {"Icirc", 0x00CE}, {"Iuml", 0x00CF}, {"ETH", 0x00D0}, {"Ntilde", 0x00D1},
    {"Ograve", 0x00D2}, {"Oacute", 0x00D3}, {"Ocirc", 0x00D4}, {"Otilde", 0x00D5}, {"Ouml", 0x00D6},
    {"times", 0x00D7}, {"Oslash", 0x00D8}, {"Ugrave", 0x00D9}, {"Uacute", 0x00DA}, {"Ucirc", 0x00DB},
    {"Uuml", 0x00DC}, {"Yacute", 0x00DD}, {"THORN", 0x00DE}, {"szlig", 0x00DF}, {"agrave", 0x00E0},
    {"aacute", 0x00E1}, {"acirc", 0x00E2}, {"atilde", 0x00E3}, {"auml", 0x00E4}, {"aring", 0x00E5},
    {"aelig", 0x00E6}, {"ccedil", 0x00E7}, {"egrave", 0x00E8}, {"eacute", 0x00E9}, {"ecirc", 0x00EA},
    {"euml", 0x00EB}, {"igrave", 0x00EC}, {"iacute", 0x00ED}, {"icirc", 0x00EE}, {"iuml", 0x00EF},
    {"eth", 0x00F0}, {"ntilde", 0x00F1}, {"ograve", 0x00F2}, {"oacute", 0x00F3}, {"ocirc", 0x00F4},
    {"otilde", 0x00F5}, {"ouml", 0x00F6}, {"divide", 0x00F7}, {"oslash", 0x00F8}, {"ugrave", 0x00F9},
    {"uacute", 0x00FA}, {"ucirc", 0x00FB}, {"uuml", 0x00FC}, {"yacute", 0x00FD}, {"thorn", 0x00FE},
    {"yuml", 0x00FF}, {"OElig", 0x0152}, {"oelig", 0x0153}, {"Scaron", 0x0160}, {"scaron", 0x0161},
    {"Yuml", 0x0178}, {"fnof", 0x0192}, {"circ", 0x02C6}, {"tilde", 0x02DC}, {"Alpha", 0x0391},
    {"Beta", 0x0392}, {"Gamma", 0x0393}, {"Delta", 0x0394}, {"Epsilon", 0x0395}, {"Zeta", 0x0396},
    {"Eta", 0x0397}, {"Theta", 0x0398}, {"Iota", 0x0399}, {"Kappa", 0x039A}, {"Lambda", 0x039B},
    {"Mu", 0x039C}, {"Nu", 0x039D}, {"Xi", 0x039E}, {"Omicron", 0x039F}, {"Pi", 0x03A0},
    {"Rho", 0x03A1}, {"Sigma", 0x03A3}, {"Tau", 0x03A4}, {"Upsilon", 0x03A5}, {"Phi", 0x03A6},
    {"Chi", 0x03A7}, {"Psi", 0x03A8}, {"Omega", 0x03A9}, {"alpha", 0x03B1}, {"beta", 0x03B2},
    {"gamma", 0x03B3}, {"delta", 0x03B4}, {"epsilon", 0x03B5}, {"zeta", 0x03B6}, {"eta", 0x03B7},
    {"theta", 0x03B8}, {"iota", 0x03B9}, {"kappa", 0x03BA}, {"lambda", 0x03BB}, {"mu", 0x03BC},
    {"nu", 0x03BD}, {"xi", 0x03BE}, {"omicron", 0x03BF}, {"pi", 0x03C0}, {"rho", 0x03C1},
    {"sigmaf", 0x03C2}, {"sigma", 0x03C3}, {"tau", 0x03C4}, {"upsilon", 0x03C5}, {"phi", 0x03C6},
    {"chi", 0x03C7}, {"psi", 0x03C8}, {"omega", 0x03C9}, {"thetasym", 0x03D1}, {"upsih", 0x03D2},
    {"piv", 0x03D6}, {"ensp", 0x2002}, {"emsp", 0x2003}, {"thinsp", 0x2009}, {"zwnj", 0x200C},
    {"zwj", 0x200D}, {"lrm", 0x200E}, {"rlm", 0x200F}, {"ndash", 0x2013}, {"mdash", 0x2014},
    {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"sbquo", 0x201A}, {"ldquo", 0x201C}, {"rdquo", 0x201D},
    {"bdquo", 0x201E}, {"dagger", 0x2020}, {"Dagger", 0x2021}, {"bull", 0x2022}, {"hellip", 0x2026},
    {"permil", 0x2030}, {"prime", 0x2032}, {"Prime", 0x2033}, {"lsaquo", 0x2039}, {"rsaquo", 0x203A},
    {"oline", 0x203E}, {"frasl", 0x2044}, {"euro", 0x20AC}, {"image", 0x2111}, {"weierp", 0x2118},
    {"real", 0x211C}, {"trade", 0x2122}, {"alefsym", 0x2135}, {"larr", 0x2190}, {"uarr", 0x2191},
    {"rarr", 0x2192}, {"darr", 0x2193}, {"harr", 0x2194}, {"crarr", 0x21B5}, {"lArr", 0x21D0},
    {"uArr", 0x21D1}, {"rArr", 0x21D2}, {"dArr", 0x21D3}, {"hArr", 0x21D4}, {"forall", 0x2200},
    {"part", 0x2202}, {"exist", 0x2203}, {"empty", 0x2205}, {"nabla", 0x2207}, {"isin", 0x2208},
    {"notin", 0x2209}, {"ni", 0x220B}, {"prod", 0x220F}, {"sum", 0x2211}, {"minus", 0x2212},
    {"lowast", 0x2217}, {"radic", 0x221A}, {"prop", 0x221D}, {"infin", 0x221E}, {"ang", 0x2220},
    {"and", 0x2227}, {"or", 0x2228}, {"cap", 0x2229}, {"cup", 0x222A}, {"int", 0x222B},
    {"there4", 0x2234}, {"sim", 0x223C}, {"cong", 0x2245}, {"asymp", 0x2248}, {"ne", 0x2260},
    {"equiv", 0x2261}, {"le", 0x2264}, {"ge", 0x2265}, {"sub", 0x2282}, {"sup", 0x2283},
    {"nsub", 0x2284}, {"sube", 0x2286}, {"supe", 0x2287}, {"oplus", 0x2295}, {"otimes", 0x2297},
    {"perp", 0x22A5}, {"sdot", 0x22C5}, {"lceil", 0x2308}, {"rceil", 0x2309}, {"lfloor", 0x230A},
    {"rfloor", 0x230B}, {"lang", 0x2329}, {"rang", 0x232A}, {"loz", 0x25CA}, {"spades", 0x2660},
    {"clubs", 0x2663}, {"hearts", 0x2665}, {"diams", 0x2666},
};
constexpr std::size_t kEntityCount = std::size(kEntities);
static_assert(kEntityCount == 253);
constexpr std::size_t kLongestName = 8;

// Folds a name of up to eight bytes into 32 bits by adding the bytes pairwise from both ends; one
// compare of keys finds the candidate, one compare of names confirms it.
constexpr std::uint32_t NameKey(std::string_view name)
{
    std::array<std::uint8_t, kLongestName> slots{};
    for (std::size_t i = 0; i < name.size(); ++i)
        slots[i] = static_cast<std::uint8_t>(name[i]);
    std::uint32_t key = 0;
    for (std::size_t i = 0; i < kLongestName / 2; ++i)
        key = (key << 8) | static_cast<std::uint8_t>(slots[i] + slots[kLongestName - 1 - i]);
    return key;
}

struct TKeyedEntity {
    std::uint32_t Key;
    std::uint16_t Index;
};

constexpr std::array<TKeyedEntity, kEntityCount> MakeKeyTable()
{
    std::array<TKeyedEntity, kEntityCount> table{};
    for (std::size_t i = 0; i < kEntityCount; ++i)
        table[i] = {NameKey(kEntities[i].Name), static_cast<std::uint16_t>(i)};
    std::sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.Key < b.Key; });
    return table;
}

constexpr auto kKeyTable = MakeKeyTable();

constexpr bool KeysAreDistinct()
{
    for (std::size_t i = 1; i < kEntityCount; ++i)
        if (kKeyTable[i - 1].Key == kKeyTable[i].Key)
            return false;
    return true;
}
static_assert(KeysAreDistinct());

std::optional<char32_t> LookUpEntity(std::string_view name)
{
    if (name.empty() || name.size() > kLongestName)
        return std::nullopt;
    const std::uint32_t key = NameKey(name);
    const auto* found = std::lower_bound(kKeyTable.begin(), kKeyTable.end(), key,
                                         [](const TKeyedEntity& e, std::uint32_t k) { return e.Key < k; });
    if (found == kKeyTable.end() || found->Key != key || kEntities[found->Index].Name != name)
        return std::nullopt;
    return kEntities[found->Index].CodePoint;
}

// Integer texts as the rest of the program reads them: an optional sign, then decimal digits, or
// hexadecimal ones after "$", "x" or "0x"; hexadecimal texts may use all 32 bits.
std::optional<std::int32_t> ParseInt32(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    unsigned base = 10;
    if (!text.empty() && (text.front() == '$' || text.front() == 'x' || text.front() == 'X')) {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    constexpr std::uint64_t maxPositive = std::numeric_limits<std::int32_t>::max();
    const std::uint64_t limit = base == 16 ? std::numeric_limits<std::uint32_t>::max()
                                           : (negative ? maxPositive + 1 : maxPositive);
    std::uint64_t value = 0;
    for (const char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    const auto bits = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(negative ? 0u - bits : bits);
}

// The integer a numeric reference ("#65", "#x41") holds, nothing when its digits are no integer.
// Reads no further than the first byte that is no digit, so a long candidate costs little.
std::optional<std::int32_t> ReferenceInteger(std::string_view reference) { return ParseInt32(reference.substr(1)); }

[[noreturn]] void RaiseNotAnInteger(std::string_view reference)
{
    const bool hex = reference.size() >= 2 && (reference[1] == 'x' || reference[1] == 'X');
    // The message shows hexadecimal digits as an integer text would carry them: after "$"; the
    // excerpt needs no more bytes than 41 characters can take.
    std::string text = hex ? "$" : "";
    text.append(reference.substr(hex ? 2 : 1, 4 * 41));
    throw EXmlConvertError("''" + Excerpt(text) + "'' is not a valid integer value");
}

// The character an integer names, or nothing for values outside Unicode's range (negative, beyond
// U+10FFFF): those references stay as written.
std::optional<char32_t> CharacterNamed(std::int32_t value)
{
    if (value < 0 || value > 0x10FFFF)
        return std::nullopt;
    return static_cast<char32_t>(value);
}

constexpr bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A reference candidate runs from its "&" to the first ";" or blank after it, and is a reference
// only when that is a ";". stop is where that search ended (npos: the end of the text).
std::size_t SemicolonAt(std::string_view text, std::size_t stop)
{
    return stop != std::string_view::npos && text[stop] == ';' ? stop : std::string_view::npos;
}

// The offset of the ";" that ends the reference candidate starting with the "&" at amp, or npos when
// a blank or the end of the text comes first.
std::size_t ReferenceEnd(std::string_view text, std::size_t amp)
{
    return SemicolonAt(text, text.find_first_of("; ", amp + 1));
}

// The same for candidates met in text order, remembering the last search: in a run of "&" with no
// ";" or blank after them, each "&" would otherwise search the rest of the text again.
class TReferenceEnds {
public:
    explicit TReferenceEnds(std::string_view text) : FText(text) {}

    std::size_t After(std::size_t amp)
    {
        const std::size_t from = amp + 1;
        const bool known = from >= FFrom && (FStop == std::string_view::npos || FStop >= from);
        if (!known) {
            FFrom = from;
            FStop = FText.find_first_of("; ", from);
        }
        return SemicolonAt(FText, FStop);
    }

private:
    std::string_view FText;
    std::size_t FFrom = std::string_view::npos; // where the last search started
    std::size_t FStop = 0;                      // and where it ended
};

struct TDecodedReference {
    std::optional<char32_t> Character; // nothing: the reference stays as written
    std::size_t Next;                  // where decoding goes on
};

// The reference from the "&" at amp to the ";" at semicolon; nothing when it is a numeric one whose
// digits are no integer. UTF-8 cannot hold a surrogate: a high one whose reference is followed
// directly by a low one's gives the character the pair forms, a lone one gives U+FFFD.
std::optional<TDecodedReference> DecodeReference(std::string_view text, std::size_t amp, std::size_t semicolon)
{
    const std::string_view reference = text.substr(amp + 1, semicolon - amp - 1);
    if (reference.empty() || reference.front() != '#')
        return TDecodedReference{LookUpEntity(reference), semicolon + 1};
    const auto integer = ReferenceInteger(reference);
    if (!integer)
        return std::nullopt;
    const auto value = CharacterNamed(*integer);
    if (!value || (!IsHighSurrogate(*value) && !IsLowSurrogate(*value)))
        return TDecodedReference{value, semicolon + 1};
    const std::size_t next = semicolon + 1;
    if (IsHighSurrogate(*value) && text.substr(next).starts_with("&#")) {
        const std::size_t end = ReferenceEnd(text, next);
        if (end != std::string_view::npos) {
            const auto low = CharacterNamed(ReferenceInteger(text.substr(next + 1, end - next - 1)).value_or(-1));
            if (low && IsLowSurrogate(*low))
                return TDecodedReference{0x10000 + ((*value - 0xD800) << 10) + (*low - 0xDC00), end + 1};
        }
    }
    return TDecodedReference{U'\uFFFD', next};
}

// The Char production of XML 1.0: what a document may hold, literally or as a reference.
constexpr bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsPredefinedEntity(std::string_view name)
{
    return name == "lt" || name == "gt" || name == "amp" || name == "quot" || name == "apos";
}

// The length of the predefined entity reference text starts with ("&amp;"), or 0: one that
// AppendReference would keep as written, found without looking for where its candidate ends.
std::size_t PredefinedReferenceLength(std::string_view text)
{
    // Told apart by the byte after the "&" first, so that a run of "&" that start none stays cheap.
    const char next = text.size() >= 4 ? text[1] : '\0';
    if (next != 'a' && next != 'l' && next != 'g' && next != 'q')
        return 0;
    for (const std::string_view reference : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
        if (text.starts_with(reference))
            return reference.size();
    return 0;
}

// "#" and decimal digits, or "#x" and hexadecimal ones: a character reference as XML writes it.
bool IsXmlCharacterReference(std::string_view reference)
{
    if (reference.size() < 2 || reference[0] != '#')
        return false;
    const bool hex = reference[1] == 'x';
    const std::string_view digits = reference.substr(hex ? 2 : 1);
    return !digits.empty() && std::all_of(digits.begin(), digits.end(), [hex](char c) {
        return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    });
}

// A decoded character written back: escaped where it would be markup, dropped where XML forbids it.
void AppendCharacter(std::string& out, char32_t c, bool attributeValue)
{
    switch (c) {
    case '<': out.append("&lt;"); break;
    case '>': out.append("&gt;"); break;
    case '&': out.append("&amp;"); break;
    case '"': out.append(attributeValue ? "&quot;" : "\""); break;
    default:
        if (IsXmlChar(c))
            AppendUtf8(out, c);
    }
}

// Writes the reference candidate at the "&" at amp; returns where the text goes on.
std::size_t AppendReference(std::string_view text, std::size_t amp, TReferenceEnds& ends, std::string& out,
                            bool attributeValue)
{
    const std::size_t end = ends.After(amp);
    if (end != std::string_view::npos) {
        const std::string_view reference = text.substr(amp + 1, end - amp - 1);
        const std::optional<TDecodedReference> decoded =
            IsPredefinedEntity(reference) ? TDecodedReference{U'&', end + 1} : DecodeReference(text, amp, end);
        // Digits that are no number: the reference is text like any other.
        if (decoded && decoded->Character) {
            // A lone surrogate decodes to U+FFFD, which its reference does not name.
            const bool keepsItsForm =
                decoded->Next == end + 1 && IsXmlChar(*decoded->Character)
                && (IsPredefinedEntity(reference)
                    || (IsXmlCharacterReference(reference)
                        && CharacterNamed(ReferenceInteger(reference).value_or(-1)) == decoded->Character));
            if (keepsItsForm)
                out.append(text, amp, end + 1 - amp);
            else
                AppendCharacter(out, *decoded->Character, attributeValue);
            return decoded->Next;
        }
    }
    out.append("&amp;");
    return amp + 1;
}

// Bytes AppendWellFormedXml has to look at: "&", "<", ">", the double quote, the lead byte of U+FFFE
// and U+FFFF, and the control characters XML forbids.
constexpr std::array<bool, 256> MakeWellFormedStops()
{
    std::array<bool, 256> stops{};
    for (int c = 0; c < 0x20; ++c)
        stops[c] = c != '\t' && c != '\n' && c != '\r';
    for (unsigned char c : {'&', '<', '>', '"', '\xEF'})
        stops[c] = true;
    return stops;
}

constexpr auto kWellFormedStops = MakeWellFormedStops();

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

constexpr std::uint64_t HasByte(std::uint64_t word, unsigned char c)
{
    const std::uint64_t v = word ^ (kOnes * c);
    return (v - kOnes) & ~v & kHighBits;
}

// Whether any of eight bytes may be one AppendWellFormedXml has to look at (line breaks and tabs
// give false alarms, which cost only a look).
constexpr bool MayNeedALook(std::uint64_t word)
{
    return (((word - kOnes * 0x20) & ~word & kHighBits) | HasByte(word, '&') | HasByte(word, '<') |
            HasByte(word, '>') | HasByte(word, '"') | HasByte(word, 0xEF)) != 0;
}

// The first of the bytes from i on that AppendWellFormedXml has to look at, or text.size(). Most
// text needs no change: a description of a few hundred bytes is passed sixteen or eight bytes at a
// time, and only line breaks and tabs give false alarms.
std::size_t NextLook(std::string_view text, std::size_t i)
{
#if defined(__SSE2__)
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i gt = _mm_set1_epi8('>');
    const __m128i quot = _mm_set1_epi8('"');
    const __m128i ef = _mm_set1_epi8(static_cast<char>(0xEF));
    const __m128i control = _mm_set1_epi8(0x1F);
    while (text.size() - i >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i markup = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, amp), _mm_cmpeq_epi8(bytes, lt)),
                                            _mm_or_si128(_mm_cmpeq_epi8(bytes, gt), _mm_cmpeq_epi8(bytes, quot)));
        const __m128i other = _mm_or_si128(_mm_cmpeq_epi8(bytes, ef), _mm_cmpeq_epi8(_mm_min_epu8(bytes, control), bytes));
        const int found = _mm_movemask_epi8(_mm_or_si128(markup, other));
        if (found == 0) {
            i += 16;
            continue;
        }
        i += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found)));
        if (kWellFormedStops[static_cast<unsigned char>(text[i])])
            return i;
        ++i;
    }
#endif
    for (;;) {
        for (std::uint64_t word; text.size() - i >= 8; i += 8) {
            std::memcpy(&word, text.data() + i, 8);
            if (MayNeedALook(word))
                break;
        }
        if (i == text.size() || kWellFormedStops[static_cast<unsigned char>(text[i])])
            return i;
        ++i;
    }
}

} // namespace

void AppendDecodedReferences(std::string_view text, std::string& out)
{
    std::size_t copied = 0; // text before this offset is in out already
    std::size_t pos = 0;
    while ((pos = text.find('&', pos)) != std::string_view::npos) {
        const std::size_t end = text.find_first_of("; ", pos + 1);
        if (end == std::string_view::npos)
            break;
        if (text[end] != ';') {
            // The characters of a candidate that ends at a blank are not searched for another "&".
            pos = end;
            continue;
        }
        const std::optional<TDecodedReference> decoded = DecodeReference(text, pos, end);
        if (!decoded)
            RaiseNotAnInteger(text.substr(pos + 1, end - pos - 1));
        // A reference to a character XML forbids names nothing a document may hold.
        if (decoded->Character && IsXmlChar(*decoded->Character)) {
            out.append(text, copied, pos - copied);
            AppendUtf8(out, *decoded->Character);
            copied = decoded->Next;
        }
        pos = decoded->Next;
    }
    out.append(text, copied);
}

void DecodeReferences(std::string_view text, std::string& out)
{
    out.clear();
    AppendDecodedReferences(text, out);
}

std::string DecodeReferences(std::string_view text)
{
    std::string out;
    AppendDecodedReferences(text, out);
    return out;
}

std::string EscapeXmlText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0; // text before this offset is in out already
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::string_view replacement;
        std::size_t length = 1;
        switch (c) {
        case '"': replacement = "&quot;"; break;
        case '&': replacement = "&amp;"; break;
        case '\'': replacement = "&apos;"; break;
        case '<': replacement = "&lt;"; break;
        case '>': replacement = "&gt;"; break;
        // Written as references, so that attribute values keep them.
        case '\t': replacement = "&#9;"; break;
        case '\n': replacement = "&#10;"; break;
        case '\r': replacement = "&#13;"; break;
        default:
            if (c >= 0x20 && c < 0x80) {
                ++i;
                continue;
            }
            if (c >= 0x80) {
                length = Utf8CharLength(text.substr(i));
                const char32_t character = DecodeFirstUtf8(text.substr(i, length));
                // Ill-formed bytes are kept out as U+FFFD, as the parser does; U+FFFE and U+FFFF
                // are no XML characters.
                const bool unchanged = IsXmlChar(character) && character != U'\uFFFD';
                if (unchanged) {
                    i += length;
                    continue;
                }
                if (IsXmlChar(character))
                    replacement = "\xEF\xBF\xBD";
            }
            // Other control characters XML forbids, even as references: dropped.
        }
        out.append(text, copied, i - copied);
        out.append(replacement);
        i += length;
        copied = i;
    }
    out.append(text, copied);
    return out;
}

void AppendWellFormedXml(std::string_view text, std::string& out, bool attributeValue)
{
    TReferenceEnds referenceEnds(text);
    std::size_t copied = 0;
    std::size_t i = 0;
    while ((i = NextLook(text, i)) < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // What stays as written stays in the run being copied: most stops in server text are the
        // predefined references it escapes with, and text quotes.
        if (c == '&') {
            if (const std::size_t length = PredefinedReferenceLength(text.substr(i))) {
                i += length;
                continue;
            }
        } else if (c == '"' && !attributeValue) {
            ++i;
            continue;
        }
        out.append(text, copied, i - copied);
        if (c == '&')
            i = AppendReference(text, i, referenceEnds, out, attributeValue);
        else if (c == '<') {
            out.append("&lt;");
            ++i;
        } else if (c == '"') {
            out.append(attributeValue ? "&quot;" : "\"");
            ++i;
        } else if (c == '>') {
            // "]]>" may not stand in text.
            out.append(out.ends_with("]]") ? "&gt;" : ">");
            ++i;
        } else if (c == 0xEF) {
            // U+FFFE and U+FFFF are no XML characters.
            const std::string_view character = text.substr(i, 3);
            const bool nonCharacter = character == "\xEF\xBF\xBE" || character == "\xEF\xBF\xBF";
            if (!nonCharacter)
                out.push_back(text[i]);
            i += nonCharacter ? 3 : 1;
        } else
            ++i; // a control character XML forbids
        copied = i;
    }
    out.append(text, copied);
}

// No reference candidate runs past a blank, and one that runs into an "&" names nothing; a cut
// before an "&" after a ";" could part a surrogate pair, and one after a "]" or a byte that may
// be dropped could hide a "]]" before a ">".
std::size_t WellFormedXmlCut(std::string_view text, std::size_t least)
{
    for (std::size_t i = std::max<std::size_t>(least, 1); i < text.size(); ++i) {
        const auto before = static_cast<unsigned char>(text[i - 1]);
        if (before == ' ' || (text[i] == '&' && before > 0x20 && before < 0x80 && before != ';' && before != ']'))
            return i;
    }
    return text.size();
}

std::string_view Utf8Start(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}
