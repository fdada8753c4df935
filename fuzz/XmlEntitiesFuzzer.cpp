// Decoding never fails but with EXmlConvertError, and decoding undoes encoding for any bytes.
#include "xml/EntityReferences.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        DecodeReferences(text);
    } catch (const EXmlConvertError&) {
    }
    std::string withoutNul(text);
    std::erase(withoutNul, '\0');
    if (DecodeReferences(EscapeXmlText(text)) != withoutNul)
        std::abort();
    return 0;
}
