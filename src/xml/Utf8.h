#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Bytes a character takes, judged by its first byte alone, as the scanner steps: a stray
// continuation byte counts as a character of its own.
constexpr int Utf8LeadLength(unsigned char lead)
{
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Checks well-formed UTF-8 from begin on, for at least minimum bytes where the input allows; stops
// at a character boundary. Invalid is set when it stopped at an ill-formed sequence.
struct TUtf8Run {
    const char* Stop;
    bool Invalid;
};
TUtf8Run CheckUtf8(const char* begin, const char* end, std::size_t minimum);

// Offset of the first byte that does not belong to well-formed UTF-8, or text.size().
std::size_t FindInvalidUtf8(std::string_view text);
inline bool IsValidUtf8(std::string_view text) { return FindInvalidUtf8(text) == text.size(); }

// Appends text with every ill-formed sequence (maximal subpart) replaced by U+FFFD.
void AppendSanitizedUtf8(std::string& out, std::string_view text);

void AppendUtf8(std::string& out, char32_t codePoint);

// The code point of the character at the start of text; U+FFFD when it is ill-formed.
char32_t DecodeFirstUtf8(std::string_view text);

// Equal when only the letter case of ASCII letters differs.
inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}
