// Any server reply through the handler base, with and without entity decoding: it may fail only
// with Exception, and what the reader sees must keep its promises.
#include "base/Exceptions.h"
#include "xml/Utf8.h"
#include "xmlreader/CustomXmlReader.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

class TCheckingReader : public TCustomXmlReader {
protected:
    void StartElement(std::string_view name) override
    {
        Check(name);
        Require(Texts[Depth()].empty());
    }
    void EndElement(std::string_view name) override { Check(name); }

private:
    std::size_t Depth() const
    {
        Require(FLevel >= 0 && static_cast<std::size_t>(FLevel) < NodeNames.size());
        return static_cast<std::size_t>(FLevel);
    }
    void Check(std::string_view name) const
    {
        const std::size_t depth = Depth();
        Require(IsValidUtf8(name) && IsValidUtf8(NodeNames[depth]) && IsValidUtf8(Texts[depth]));
        for (const TXmlAttribute& attribute : Attr.Items())
            Require(IsValidUtf8(attribute.Name) && IsValidUtf8(attribute.Value));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TCheckingReader reader;
    for (const bool decode : {false, true}) {
        reader.EvaluateEnteties = decode;
        try {
            reader.ParseBuffer(reinterpret_cast<const char*>(data), size);
        } catch (const Exception&) {
        }
    }
    return 0;
}
