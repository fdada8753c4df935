#include "xmlreader/CustomXmlReader.h"

#include "base/Exceptions.h"
#include "xml/SaxParser.h"
#include "xml/Utf8.h"
#include "xml/XmlEntities.h"

namespace {

constexpr std::size_t kInitialDepths = 8; // readers may look at any of the first eight slots

bool IsAscii(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool NamesEqual(std::string_view a, std::string_view b)
{
    if (IsAscii(a) && IsAscii(b))
        return EqualsIgnoringAsciiCase(a, b);
    return QString::compare(QString::fromUtf8(a), QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

// Runs of blanks and line breaks only are layout, not text.
bool HasVisibleCharacter(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 0x20)
            return true;
    return false;
}

} // namespace

std::string_view TXmlAttributes::Value(std::string_view name) const
{
    for (std::size_t i = 0; i < FCount; ++i)
        if (NamesEqual(FItems[i].Name, name))
            return FItems[i].Value;
    return {};
}

// Turns the parser's events into the reader's fields and its two virtual calls.
struct TCustomXmlReader::TParserBinding final : TRwSAXHandler {
    explicit TParserBinding(TCustomXmlReader& reader) : R(reader) {}

    TCustomXmlReader& R;
    TRwSAXParser Parser;
    bool IsCData = false;

    void Store(std::string_view text, std::string& slot) const
    {
        if (R.EvaluateEnteties)
            DecodeXmlEntities(text, slot);
        else
            slot.assign(text);
    }

    void StartElement(std::string_view, std::string_view, std::string_view qName,
                      const TRwSAXAttributes& attributes) override
    {
        const auto depth = static_cast<std::size_t>(++R.FLevel);
        if (depth >= R.NodeNames.size()) {
            R.NodeNames.resize(depth + 1);
            R.Texts.resize(depth + 1);
        }
        R.NodeNames[depth].assign(qName);
        R.Texts[depth].clear();
        TXmlAttributes& attr = R.Attr;
        attr.FCount = 0;
        for (const TRwSAXAttribute& attribute : attributes.Items()) {
            if (attr.FCount == attr.FItems.size())
                attr.FItems.emplace_back();
            TXmlAttribute& item = attr.FItems[attr.FCount++];
            item.Name.assign(attribute.QName);
            Store(attribute.Value, item.Value);
        }
        R.StartElement(qName);
    }

    void Characters(std::string_view text) override
    {
        std::string& slot = R.Texts[static_cast<std::size_t>(R.FLevel)];
        if (!IsCData)
            Store(text, slot);
        else if (HasVisibleCharacter(text))
            StoreCData(text, slot);
    }

    // A CDATA section is text like any other run; dropping it lost the descriptions servers send
    // that way. Its content is literal: decoding readers take it as it stands, readers that copy
    // text as written get it escaped like the runs around it, so what they copy stays well-formed.
    void StoreCData(std::string_view text, std::string& slot) const
    {
        if (R.EvaluateEnteties) {
            slot.assign(text);
            return;
        }
        slot.clear();
        for (const char c : text) {
            switch (c) {
            case '&': slot += "&amp;"; break;
            case '<': slot += "&lt;"; break;
            case '>': slot += "&gt;"; break;
            default: slot += c;
            }
        }
    }

    void EndElement(std::string_view, std::string_view, std::string_view qName) override
    {
        R.EndElement(qName);
        --R.FLevel;
    }

    void StartCDATA() override { IsCData = true; }
    void EndCDATA() override { IsCData = false; }

    [[noreturn]] void FatalError(const TRwSAXLocator&, std::string_view message) override
    {
        QString text;
        try {
            text = QString::fromUtf8(DecodeXmlEntities(message));
        } catch (const EXmlConvertError&) {
            // A message that happens to hold a broken reference still names the real failure.
            text = QString::fromUtf8(message);
        }
        throw Exception(QStringLiteral("XML Error:") + text);
    }
};

TCustomXmlReader::TCustomXmlReader()
    : NodeNames(kInitialDepths), Texts(kInitialDepths), FParser(std::make_unique<TParserBinding>(*this))
{
}

TCustomXmlReader::~TCustomXmlReader() = default;

void TCustomXmlReader::ParseUTF8String(const QByteArray& s8)
{
    ParseBuffer(s8.constData(), static_cast<std::size_t>(s8.size()));
}

void TCustomXmlReader::ParseBuffer(const char* buffer, std::size_t size)
{
    FLevel = -1;
    FParser->IsCData = false;
    try {
        FParser->Parser.ParseBuffer(buffer, size, *FParser);
    } catch (const ERwAssertionFailed& e) {
        throw EAssertionFailed(QString::fromUtf8(e.what()));
    }
}

std::string TCustomXmlReader::QuoteAttr() const
{
    std::string quoted;
    for (const TXmlAttribute& attribute : Attr.Items())
        quoted.append(" ").append(attribute.Name).append("=\"").append(attribute.Value).append("\"");
    return quoted;
}
