#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Bytes of the character at the start of text (which must not be empty): a well-formed sequence,
// or the maximal ill-formed subpart that stands for one U+FFFD. A byte that cannot continue a
// sequence ends it there, so a markup character is never part of another character.
std::size_t Utf8CharLength(std::string_view text);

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

// At most maxCharacters characters of text, followed by "..." when cut, with line breaks and other
// control characters shown as \r, \n, \t or \uXXXX: text quoted in a message can neither flood a
// log nor add lines to it. Ill-formed sequences show as U+FFFD.
std::string Excerpt(std::string_view text, std::size_t maxCharacters = 40);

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
