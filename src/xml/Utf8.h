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

// Offset of the first byte that does not belong to well-formed UTF-8, or text.size().
std::size_t FindInvalidUtf8(std::string_view text);
inline bool IsValidUtf8(std::string_view text) { return FindInvalidUtf8(text) == text.size(); }

// Appends text with every ill-formed sequence (maximal subpart) replaced by U+FFFD.
void AppendSanitizedUtf8(std::string& out, std::string_view text);

void AppendUtf8(std::string& out, char32_t codePoint);

// The code point of the character at the start of text; U+FFFD when it is ill-formed.
char32_t DecodeFirstUtf8(std::string_view text);

// Equal when only the letter case of ASCII letters differs.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
