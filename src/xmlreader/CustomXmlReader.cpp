#include "xmlreader/CustomXmlReader.h"

#include "base/Exceptions.h"
#include "xml/SaxParser.h"
#include "xml/Utf8.h"
#include "xml/EntityReferences.h"

#include <deque>

namespace {

constexpr std::size_t kInitialDepths = 8; // readers may look at any of the first eight slots

bool IsAscii(std::string_view text)
{
    unsigned char any = 0;
    for (const char c : text)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// Most names asked for are there as written, or differ in length.
bool NamesEqual(std::string_view a, std::string_view b)
{
    if (a == b || EqualsIgnoringAsciiCase(a, b))
        return true;
    if (IsAscii(a) && IsAscii(b))
        return false;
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

// A parse failure's message may quote the reply, and decoding may turn references in the quote into
// line breaks: only the line break of the parser's own heading stays, and the rest is bounded, so a
// reply can neither write lines into a run log nor flood it.
std::string SafeMessage(TRwXMLErrorCode code, std::string_view message)
{
    constexpr std::size_t maxCharacters = 300;
    const std::size_t heading = HasNotWellformedHeading(code) ? RwXMLMessages::NotWellformed.size() : 0;
    return std::string(message.substr(0, heading)) + Excerpt(message.substr(heading), maxCharacters);
}

} // namespace

std::string_view TXmlAttributes::Value(std::string_view name) const
{
    for (std::size_t i = 0; i < FCount; ++i)
        if (NamesEqual(FItems[i].Name, name))
            return FItems[i].Value;
    return {};
}

void TXmlAttributes::Own()
{
    const auto own = [](std::string_view& text, std::string& copy) {
        if (text.data() != copy.data()) {
            copy.assign(text);
            text = copy;
        }
    };
    for (std::size_t i = 0; i < FCount; ++i) {
        own(FItems[i].Name, FCopies[i].Name);
        own(FItems[i].Value, FCopies[i].Value);
    }
}

// Turns the parser's events into the reader's fields and its two virtual calls.
struct TCustomXmlReader::TParserBinding final : TRwSAXHandler {
    explicit TParserBinding(TCustomXmlReader& reader) : R(reader) {}

    TCustomXmlReader& R;
    TRwSAXParser Parser;
    const std::atomic<bool>* Stop = nullptr;
    // The reply being parsed.
    std::string_view Reply;
    bool IsCData = false;
    // The text run being read: text and CDATA sections side by side are one run, so a CDATA section
    // in the middle of a text keeps what stood before it. A run of blanks and line breaks only is
    // layout and leaves the element's text as it was: the run goes into the element's slot from its
    // first character above U+0020 on, and what comes before waits in Blanks. Most blanks are the
    // layout between two tags: they wait as a view into the reply until another piece follows.
    std::string Blanks;
    std::string_view WaitingBlanks;
    bool RunInSlot = false;
    // Most runs are one piece of the reply as written: the element's text is then a view of it, and
    // only a run of several pieces, a repaired or a decoded one is copied, into Copies[depth].
    bool RunIsView = false;
    // A deque, so that growing it moves no copy a text views.
    std::deque<std::string> Copies;

    // A name or value of a start tag as it is kept: a view into the reply where it lies there and
    // decoding leaves it as it is, else a copy in slot.
    std::string_view Kept(std::string_view text, std::string& slot, bool decode) const
    {
        if (decode && text.find('&') != std::string_view::npos)
            DecodeReferences(text, slot);
        else if (IsInReply(text))
            return text;
        else
            slot.assign(text);
        return slot;
    }

    // Between any two events: a reply of any size ends soon after a stop is asked for.
    void CheckStop() const
    {
        if (Stop && *Stop)
            RaiseAborted();
    }

    void EndRun()
    {
        RunInSlot = false;
        RunIsView = false;
        Blanks.clear();
        WaitingBlanks = {};
    }

    bool IsInReply(std::string_view text) const
    {
        return text.data() >= Reply.data() && text.data() + text.size() <= Reply.data() + Reply.size();
    }

    // Where the next blank piece of a run that is not visible yet goes.
    std::string& BlankPieces()
    {
        Blanks.append(WaitingBlanks);
        WaitingBlanks = {};
        return Blanks;
    }

    // Where the next piece of a run goes once the run is visible; Publish shows it as the element's
    // text.
    std::string& Slot()
    {
        const auto depth = static_cast<std::size_t>(R.FLevel);
        if (depth >= Copies.size())
            Copies.resize(depth + 1);
        std::string& slot = Copies[depth];
        if (!RunInSlot) {
            slot.assign(BlankPieces());
            RunInSlot = true;
        } else if (RunIsView) {
            slot.assign(R.Texts[depth]);
            RunIsView = false;
        }
        return slot;
    }

    void Publish(const std::string& slot) { R.Texts[static_cast<std::size_t>(R.FLevel)] = slot; }

    void StartElement(std::string_view, std::string_view, std::string_view qName,
                      const TRwSAXAttributes& attributes) override
    {
        CheckStop();
        EndRun();
        const auto depth = static_cast<std::size_t>(++R.FLevel);
        if (depth >= R.NodeNames.size()) {
            R.NodeNames.resize(depth + 1);
            R.Texts.resize(depth + 1);
        }
        R.NodeNames[depth].assign(qName);
        R.Texts[depth] = {};
        TXmlAttributes& attr = R.Attr;
        attr.FCount = 0;
        for (const TRwSAXAttribute& attribute : attributes.Items()) {
            if (attr.FCount == attr.FItems.size()) {
                attr.FItems.emplace_back();
                attr.FCopies.emplace_back();
            }
            TXmlAttributes::TCopies& copies = attr.FCopies[attr.FCount];
            attr.FItems[attr.FCount++] = {Kept(attribute.QName, copies.Name, false),
                                          Kept(attribute.Value, copies.Value, R.EvaluateEnteties)};
        }
        R.StartElement(qName);
    }

    void Characters(std::string_view text) override
    {
        CheckStop();
        if (!IsCData) {
            if (!RunInSlot && !R.EvaluateEnteties && Blanks.empty() && WaitingBlanks.empty() && IsInReply(text)) {
                R.Texts[static_cast<std::size_t>(R.FLevel)] = text;
                RunInSlot = RunIsView = true;
                return;
            }
            std::string& slot = Slot();
            if (R.EvaluateEnteties)
                AppendDecodedReferences(text, slot);
            else
                slot.append(text);
            Publish(slot);
        } else if (RunInSlot || HasVisibleCharacter(text)) {
            std::string& slot = Slot();
            AppendCData(text, slot);
            Publish(slot);
        } else
            AppendCData(text, BlankPieces());
    }

    void IgnorableWhitespace(std::string_view text) override
    {
        if (RunInSlot) {
            std::string& slot = Slot();
            slot.append(text);
            Publish(slot);
        } else {
            if (!WaitingBlanks.empty())
                BlankPieces();
            WaitingBlanks = text;
        }
    }

    // A CDATA section's content is literal: decoding readers take it as it stands, readers that copy
    // text as written get it escaped like the text around it, so what they copy stays well-formed.
    void AppendCData(std::string_view text, std::string& out) const
    {
        if (R.EvaluateEnteties) {
            out.append(text);
            return;
        }
        for (const char c : text) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
            }
        }
    }

    void Comment(std::string_view) override { EndRun(); }
    void ProcessingInstruction(std::string_view, std::string_view) override { EndRun(); }

    void EndElement(std::string_view, std::string_view, std::string_view qName) override
    {
        CheckStop();
        EndRun();
        R.EndElement(qName);
        --R.FLevel;
    }

    void EndDocument() override { R.EndDocument(); }

    void StartCDATA() override { IsCData = true; }
    void EndCDATA() override { IsCData = false; }

    [[noreturn]] void FatalError(const TRwSAXLocator& locator, const TRwXMLError& error) override
    {
        // Whatever ended the parse, the run it belongs to is ending.
        CheckStop();
        QString message;
        if (NamesEqual(R.NodeNames[0], "html")) {
            // A web page in place of the server's reply (a proxy's, a router's, another server's):
            // whatever failed in it, the real fault is that it is not the server's XML.
            message = QStringLiteral("The reply is an HTML page, not the media server's XML.");
        } else {
            std::string text;
            try {
                text = DecodeReferences(error.Message);
            } catch (const EXmlConvertError&) {
                // A message that happens to hold a broken reference still names the real failure.
                text = error.Message;
            }
            message = QString::fromStdString(SafeMessage(error.Code, text));
        }
        throw EXmlParseError(QStringLiteral("XML Error:") + message, error.Code, error.Offset, locator.LineNr(),
                             locator.ColNr());
    }
};

TCustomXmlReader::TCustomXmlReader()
    : NodeNames(kInitialDepths), Texts(kInitialDepths), FParser(std::make_unique<TParserBinding>(*this))
{
}

TCustomXmlReader::~TCustomXmlReader() = default;

void TCustomXmlReader::ParseUTF8String(const QByteArray& s8, const std::atomic<bool>* stop)
{
    ParseBuffer(s8.constData(), static_cast<std::size_t>(s8.size()), stop);
}

void TCustomXmlReader::ParseBuffer(const char* buffer, std::size_t size, const std::atomic<bool>* stop)
{
    FLevel = -1;
    NodeNames[0].clear(); // no root element read yet
    FParser->Stop = stop;
    FParser->Reply = std::string_view(buffer, size);
    FParser->IsCData = false;
    FParser->EndRun();
    try {
        try {
            FParser->Parser.ParseBuffer(buffer, size, *FParser);
        } catch (const ERwAssertionFailed& e) {
            throw EAssertionFailed(QString::fromUtf8(e.what()));
        }
    } catch (...) {
        Attr.Own();
        throw;
    }
    Attr.Own();
}

bool TCustomXmlReader::IsInReply(std::string_view text) const { return FParser->IsInReply(text); }

void TCustomXmlReader::CheckStop() const { FParser->CheckStop(); }

std::string TCustomXmlReader::QuoteAttr() const
{
    std::string quoted;
    for (const TXmlAttribute& attribute : Attr.Items())
        quoted.append(" ").append(attribute.Name).append("=\"").append(attribute.Value).append("\"");
    return quoted;
}
