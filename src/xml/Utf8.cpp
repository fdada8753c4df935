/*
 * Validates, measures, repairs, encodes and quotes UTF-8 text. MeasureSequence is the shared core:
 * every function here except AppendUtf8 uses it to find the length of one character, or of one
 * ill-formed subpart that stands for a single U+FFFD. CheckUtf8 skips ASCII eight bytes at a time
 * and measures only the bytes above 0x7F. AppendSanitizedUtf8 copies well-formed runs whole.
 * Excerpt decodes one character at a time so that it can escape control characters.
 */
#include "xml/Utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// Length of the well-formed sequence at text[0] (1 to 4), or the length of its maximal ill-formed
// subpart negated (at least one byte), following the table of well-formed byte sequences.
inline int MeasureSequence(const unsigned char* p, std::size_t available)
{
    const unsigned char lead = p[0];
    if (lead < 0x80)
        return 1;
    int length;
    // Bounds for the second byte only, reset after it. E0 raises the low bound to reject overlong
    // forms, ED lowers the high bound to exclude surrogates, and F0 and F4 keep the result between
    // U+10000 and U+10FFFF. For example, E0 80 returns -1, so 80 is measured afterwards as its own
    // subpart.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else
        return -1;
    for (int i = 1; i < length; ++i) {
        // The input ends inside the sequence, so the i bytes already seen form the subpart.
        if (static_cast<std::size_t>(i) >= available)
            return -i;
        const unsigned char c = p[i];
        if (c < low || c > high)
            return -i;
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
static_assert(std::endian::native == std::endian::little, "the first byte of a word is its lowest");

} // namespace

std::size_t Utf8CharLength(std::string_view text)
{
    const int length = MeasureSequence(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return static_cast<std::size_t>(length < 0 ? -length : length);
}

TUtf8Run CheckUtf8(const char* begin, const char* end, std::size_t minimum)
{
    const auto* p = reinterpret_cast<const unsigned char*>(begin);
    const auto* last = reinterpret_cast<const unsigned char*>(end);
    // The scan may run past goal by finishing a character that began before it, so Stop always
    // lies on a boundary.
    const auto* goal = static_cast<std::size_t>(last - p) > minimum ? p + minimum : last;
    while (p < goal) {
        // Most server text is ASCII: pass it eight bytes at a time, then jump to the first other byte.
        while (goal - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (const std::uint64_t high = word & kHighBits) {
                // On a little-endian machine the lowest set high bit belongs to the first
                // non-ASCII byte. For example, high 0x8000 gives countr_zero 15, and 15/8 is byte
                // 1.
                p += std::countr_zero(high) / 8;
                break;
            }
            p += 8;
        }
        if (p >= goal)
            break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int length = MeasureSequence(p, static_cast<std::size_t>(last - p));
        if (length < 0)
            return {reinterpret_cast<const char*>(p), true};
        p += length;
    }
    return {reinterpret_cast<const char*>(p < last ? p : last), false};
}

std::size_t FindInvalidUtf8(std::string_view text)
{
    const TUtf8Run run = CheckUtf8(text.data(), text.data() + text.size(), text.size());
    // A minimum equal to the size checks every byte, so Stop is either the first ill-formed byte
    // or the end.
    return static_cast<std::size_t>(run.Stop - text.data());
}

void AppendSanitizedUtf8(std::string& out, std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    const auto* run = p;
    while (p < end) {
        const int length = MeasureSequence(p, static_cast<std::size_t>(end - p));
        if (length > 0) {
            p += length;
            continue;
        }
        out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
        // EF BF BD is U+FFFD encoded.
        out.append("\xEF\xBF\xBD");
        // The subpart is at least one byte long, so the loop always advances.
        p += -length;
        run = p;
    }
    out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
}

void AppendUtf8(std::string& out, char32_t codePoint)
{
    const auto put = [&out](std::uint32_t byte) { out.push_back(static_cast<char>(byte)); };
    const std::uint32_t c = codePoint;
    // The byte count follows the range. For example, U+00E9 becomes C0|3 = C3, then 80|29 = A9.
    if (c < 0x80)
        put(c);
    else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}

char32_t DecodeFirstUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    // Empty text is treated like an ill-formed sequence and yields U+FFFD.
    const int length = text.empty() ? -1 : MeasureSequence(p, text.size());
    switch (length) {
    case 1:
        return p[0];
    case 2:
        return static_cast<char32_t>(((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu));
    case 3:
        return static_cast<char32_t>(((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu));
    case 4:
        return static_cast<char32_t>(((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) |
                                     ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu));
    default:
        return U'\uFFFD';
    }
}

std::string Excerpt(std::string_view text, std::size_t maxCharacters)
{
    std::string out;
    std::size_t characters = 0;
    while (!text.empty()) {
        // The cut happens only while text remains. With max 2, "abc" gives "ab...", while "ab"
        // stays "ab".
        if (characters++ == maxCharacters) {
            out.append("...");
            break;
        }
        const std::size_t length = Utf8CharLength(text);
        const char32_t c = DecodeFirstUtf8(text.substr(0, length));
        if (c == '\r')
            out.append("\\r");
        else if (c == '\n')
            out.append("\\n");
        else if (c == '\t')
            out.append("\\t");
        else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) {
            static constexpr char digits[] = "0123456789ABCDEF";
            out.append("\\u");
            for (int shift = 12; shift >= 0; shift -= 4)
                out.push_back(digits[(c >> shift) & 0xF]);
        } else
            AppendUtf8(out, c);
        // Advancing by the measured length consumes an ill-formed subpart exactly once.
        text.remove_prefix(length);
    }
    return out;
}
