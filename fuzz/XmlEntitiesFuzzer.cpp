// Decoding never fails but with EXmlConvertError; encoding any bytes gives text that holds only
// what XML allows, and decoding undoes it for text that held only that.
#include "xml/EntityReferences.h"
#include "xml/Utf8.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool HoldsNonCharacters(std::string_view text)
{
    return text.find("\xEF\xBF\xBE") != std::string_view::npos || text.find("\xEF\xBF\xBF") != std::string_view::npos;
}

// Well-formed UTF-8 of characters XML allows.
bool IsXmlText(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
    return IsValidUtf8(text) && !HoldsNonCharacters(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        DecodeReferences(text);
    } catch (const EXmlConvertError&) {
    }
    const std::string escaped = EscapeXmlText(text);
    // Fit for content and for attribute values in either quotes: no markup, no raw line break.
    if (!IsXmlText(escaped) || escaped.find_first_of("<>\"'\t\r\n") != std::string::npos)
        std::abort();
    const std::string decoded = DecodeReferences(escaped);
    if (IsXmlText(text) && decoded != text)
        std::abort();
    return 0;
}
