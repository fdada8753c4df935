#include "xml/SaxParser.h"

#include "xml/Utf8.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace RwXMLMessages {

// What a message quotes of the document is shown as an excerpt: a reply must not be able to write
// lines, or a line of any length, into a run log.
std::string Expected(std::string_view expected, std::string_view found)
{
    return std::string(NotWellformed) + "\"" + std::string(expected) + "\" expected, but \"" + Excerpt(found) +
           "\" found!";
}

std::string NameSpaceColon(std::string_view character)
{
    return "The current character \"" + Excerpt(character) +
           "\" is only a valid NameStartChar when NameSpaces are not supported!";
}

std::string NotNameStartChar(std::string_view character)
{
    return "The current character \"" + Excerpt(character) + "\" is not a valid NameStartChar!";
}

std::string DoctypeExpected(std::string_view found)
{
    return "\"DOCTYPE\" expected, but \"" + Excerpt(found) + "\" found";
}

std::string CDataExpected(std::string_view found)
{
    return "![CDATA[ expected, but \"" + Excerpt(found) + "\" found";
}

std::string MissingAttributeValue() { return std::string(NotWellformed) + "Missing attribute value."; }

std::string ElementNotClosed(long long row, long long col)
{
    return std::string(NotWellformed) + "An element was not closed correctly (Row: " + std::to_string(row) +
           ", Col: " + std::to_string(col) + ").";
}

std::string MultipleRoots()
{
    return std::string(NotWellformed) + "A XML document may not contain multiple root elements.";
}

std::string EndTagWithoutElement()
{
    return std::string(NotWellformed) + "An end tag was found where no element is open.";
}

std::string TooDeep(int maximum)
{
    return std::string(NotWellformed) + "Elements are nested deeper than " + std::to_string(maximum) + " levels.";
}

std::string ListIndexOutOfBounds(long long index)
{
    return "List index (" + std::to_string(index) + ") out of bounds!";
}

} // namespace RwXMLMessages

namespace {

std::string_view TrimControls(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20)
        text.remove_suffix(1);
    return text;
}

// Character classes of the bytes that end the reader's scans. Bytes from 0x80 up belong to no class:
// in well-formed UTF-8 they never stand for a markup character.
enum : std::uint8_t {
    ccBlank = 1,         // up to U+0020
    ccElementName = 2,   // blank : < > /
    ccLocalName = 4,     // blank > /
    ccAttributeName = 8, // = : < >
    ccAttributeLocal = 16, // = < >
    ccValueStart = 32,   // ' " < >
    ccPITarget = 64,     // blank-space ?
};

constexpr std::array<std::uint8_t, 256> MakeClasses()
{
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c <= 0x20; ++c)
        t[c] |= ccBlank | ccElementName | ccLocalName;
    for (unsigned char c : {':', '<', '>', '/'})
        t[c] |= ccElementName;
    for (unsigned char c : {'>', '/'})
        t[c] |= ccLocalName;
    for (unsigned char c : {'=', ':', '<', '>'})
        t[c] |= ccAttributeName;
    for (unsigned char c : {'=', '<', '>'})
        t[c] |= ccAttributeLocal;
    for (unsigned char c : {'\'', '"', '<', '>'})
        t[c] |= ccValueStart;
    for (unsigned char c : {' ', '?'})
        t[c] |= ccPITarget;
    return t;
}

constexpr auto kClasses = MakeClasses();

// NameStartChar of XML 1.0 (Fifth Edition) up to U+FFFD; ":" is handled before.
bool IsNameStartChar(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD);
}

inline unsigned char Byte(const char* p) { return static_cast<unsigned char>(*p); }

struct TNamespace {
    int Level;
    std::string Prefix;
    std::string URI;
    std::string Key; // the prefix with ASCII letters in lower case
};

void AssignLowerAscii(std::string& out, std::string_view text)
{
    out.assign(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

} // namespace

const TRwSAXAttribute& TRwSAXAttributes::At(int index) const
{
    if (index < 0 || index >= Count())
        throw ERwXMLParseError(RwXMLMessages::ListIndexOutOfBounds(index), ecListIndex);
    return FItems[static_cast<std::size_t>(index)];
}

std::string_view TRwSAXAttributes::Type(int index) const
{
    At(index);
    return "CDATA";
}

int TRwSAXAttributes::IndexOfQName(std::string_view qName) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (EqualsIgnoringAsciiCase(FItems[i].QName, qName))
            return static_cast<int>(i);
    return -1;
}

int TRwSAXAttributes::IndexOf(std::string_view uri, std::string_view localName) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (EqualsIgnoringAsciiCase(FItems[i].URI, uri) && EqualsIgnoringAsciiCase(FItems[i].LocalName, localName))
            return static_cast<int>(i);
    return -1;
}

struct TRwSAXWorkspace {
    TRwSAXAttributes Attributes;
    const TRwSAXAttributes Empty{};
    std::deque<TNamespace> Namespaces; // in declaration order
    // The declarations in scope per prefix key, most recent last: a lookup costs the same however
    // many a document declares.
    std::unordered_map<std::string, std::vector<const TNamespace*>> ByPrefix;
    std::string LookupKey;
    // Repaired copies of ill-formed UTF-8 ranges, alive until the next construct.
    std::deque<std::string> Repaired;
};

namespace {

// Bytes checked for well-formed UTF-8 at a time, ahead of the texts taken out: small enough to stay
// in the cache until the scanner gets there.
constexpr std::size_t kCheckAhead = 64 * 1024;

// The document reader. A character is a well-formed UTF-8 sequence or the maximal ill-formed
// subpart standing for one U+FFFD, so every byte below 0x80 is a character of its own: markup is
// found by scanning bytes, whatever stray bytes the input holds, and texts are views into the input
// unless they need repair.
class TReader final : public TRwSAXLocator {
public:
    TReader(const char* begin, const char* end, TRwSAXHandler& handler, TRwSAXWorkspace& workspace)
        : FBegin(begin), FEnd(end), p(begin), FCheckedFrom(begin), FCheckedTo(begin), FRecorded(begin), H(handler),
          W(workspace)
    {
    }

    // Returns normally or throws after the handler's FatalError; reports whether input ran out.
    void Run(bool& unexpectedEOF)
    {
        try {
            // Anything but markup would be JSON, which no server reply of ours is.
            if (*p != '<')
                throw ERwTextParserEOF();
            Document();
        } catch (const ERwTextParserEOF& e) {
            FUnexpectedEOF = unexpectedEOF = true;
            Report(ecUnexpectedEOF, e);
            throw;
        } catch (const ERwException& e) {
            Report(static_cast<TRwXMLErrorCode>(e.ErrorCode()), e);
            throw;
        } catch (const std::exception& e) {
            Report(ecHandler, e);
            throw;
        }
    }

    long long LineNr() const override { return PositionOf(Stopped()).first; }
    long long ColNr() const override { return PositionOf(Stopped()).second; }

private:
    // Where the parse stopped: where the construct began that the input ended in, else the current
    // character.
    const char* Stopped() const { return FUnexpectedEOF ? FRecorded : p; }

    void Report(TRwXMLErrorCode code, const std::exception& e)
    {
        H.FatalError(*this, {code, static_cast<std::size_t>(Stopped() - FBegin), e.what()});
    }

    const char* const FBegin;
    const char* const FEnd;
    const char* p; // the current character
    bool FNamespacesInScope = false;
    mutable bool FRepaired = false; // W.Repaired holds texts of the current construct
    // The input from FCheckedFrom to FCheckedTo is known to be well-formed UTF-8.
    mutable const char* FCheckedFrom;
    mutable const char* FCheckedTo;
    const char* FRecorded;
    TRwSAXHandler& H;
    TRwSAXWorkspace& W;
    int FDepth = 0;
    bool FUnexpectedEOF = false;

    [[noreturn]] static void EndOfInput() { throw ERwTextParserEOF(); }

    // Line and column of a position: lines count line feeds from 1; the column counts characters
    // from 0 on the first line and from 1 after a line feed.
    std::pair<long long, long long> PositionOf(const char* position) const
    {
        long long line = 1, col = 0;
        for (const char* q = FBegin; q < position; q += CharLength(q)) {
            if (*q == '\n') {
                ++line;
                col = 1;
            } else
                ++col;
        }
        return {line, col};
    }

    // Bytes of the character at q, which must lie inside the input.
    std::size_t CharLength(const char* q) const
    {
        return Byte(q) < 0x80 ? 1 : Utf8CharLength(std::string_view(q, static_cast<std::size_t>(FEnd - q)));
    }

    char Cur() const
    {
        if (p == FEnd)
            EndOfInput();
        return *p;
    }

    void Next()
    {
        if (p == FEnd)
            EndOfInput();
        p += CharLength(p);
    }

    // Past a markup character and the control characters right after it.
    void StepOn()
    {
        Next();
        SkipControls();
    }
    // The same where the current character is known to be ASCII.
    void StepOnAscii()
    {
        ++p;
        SkipControls();
    }
    void SkipControls()
    {
        while (p != FEnd && Byte(p) < 0x20)
            ++p;
    }

    void SkipWhileBlank()
    {
        while (p != FEnd && Byte(p) <= 0x20)
            ++p;
    }

    // The first printable ASCII character after the current one.
    char Peek() const
    {
        if (p == FEnd)
            EndOfInput();
        for (const char* q = p + CharLength(p); q != FEnd; ++q)
            if (Byte(q) >= 0x20 && Byte(q) < 0x80)
                return *q;
        EndOfInput();
    }

    // Moves to the first character of the classes in mask, or to the end.
    void ScanTo(std::uint8_t mask)
    {
        while (FEnd - p >= 4) {
            if (kClasses[Byte(p)] & mask)
                return;
            if (kClasses[Byte(p + 1)] & mask) {
                p += 1;
                return;
            }
            if (kClasses[Byte(p + 2)] & mask) {
                p += 2;
                return;
            }
            if (kClasses[Byte(p + 3)] & mask) {
                p += 3;
                return;
            }
            p += 4;
        }
        while (p != FEnd && !(kClasses[Byte(p)] & mask))
            ++p;
    }

    // Moves to the next c, or to the end.
    void SkipTo(char c)
    {
#if defined(__SSE2__)
        // Attribute values and many texts are short: one block of bytes mostly holds their end, and
        // a look at it costs less than a call to memchr.
        if (FEnd - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)))) {
                p += std::countr_zero(static_cast<unsigned>(found));
                return;
            }
            p += 16;
        }
#else
        // Attribute values and many texts are short: look at a few bytes before calling memchr.
        for (const char* quick = FEnd - p > 16 ? p + 16 : FEnd; p != quick; ++p)
            if (*p == c)
                return;
#endif
        const void* found = std::memchr(p, c, static_cast<std::size_t>(FEnd - p));
        p = found ? static_cast<const char*>(found) : FEnd;
    }

    // Moves to the start of closing, or to the end.
    void SkipToSequence(std::string_view closing)
    {
        for (;;) {
            SkipTo(closing.front());
            if (p == FEnd || AtSequence(closing))
                return;
            Next();
        }
    }

    bool At(char c) const { return p != FEnd && *p == c; }
    bool AtSequence(std::string_view s) const
    {
        return static_cast<std::size_t>(FEnd - p) >= s.size() && std::memcmp(p, s.data(), s.size()) == 0;
    }

    std::string_view Text(const char* from, const char* to) const
    {
        const std::string_view raw(from, static_cast<std::size_t>(to - from));
        if (from < FCheckedFrom || from > FCheckedTo)
            FCheckedFrom = FCheckedTo = from;
        if (to > FCheckedTo) {
            // Checked a block at a time ahead of the scanner, so the input is read from memory once.
            const std::size_t wanted = std::max(static_cast<std::size_t>(to - FCheckedTo), kCheckAhead);
            FCheckedTo = CheckUtf8(FCheckedTo, FEnd, wanted).Stop;
            if (to > FCheckedTo) {
                std::string& repaired = W.Repaired.emplace_back();
                FRepaired = true;
                AppendSanitizedUtf8(repaired, raw);
                FCheckedFrom = FCheckedTo = to;
                return repaired;
            }
        }
        return raw;
    }

    // Each construct starts with fresh repair storage; views of the last one are gone by then.
    void BeginConstruct()
    {
        FRecorded = p;
        if (FRepaired) {
            W.Repaired.clear();
            FRepaired = false;
        }
    }

    std::string_view CurrentText() const { return Text(p, p + CharLength(p)); }

    [[noreturn]] static void Fail(TRwXMLErrorCode code, const std::string& message) { throw ERwXMLParseError(message, code); }

    void Expect(char c)
    {
        if (Cur() != c)
            Fail(ecExpected, RwXMLMessages::Expected(std::string_view(&c, 1), CurrentText()));
    }

    void TestNameStart()
    {
        Cur();
        const unsigned char lead = Byte(p);
        if ((lead >= 'a' && lead <= 'z') || (lead >= 'A' && lead <= 'Z') || lead == '_')
            return;
        if (lead == ':')
            Fail(ecNameStart, RwXMLMessages::NameSpaceColon(CurrentText()));
        if (lead < 0x80 || !IsNameStartChar(DecodeFirstUtf8(std::string_view(p, CharLength(p)))))
            Fail(ecNameStart, RwXMLMessages::NotNameStartChar(CurrentText()));
    }

    std::string_view LookupNamespace(std::string_view prefix) const
    {
        if (!FNamespacesInScope)
            return {};
        AssignLowerAscii(W.LookupKey, prefix);
        const auto found = W.ByPrefix.find(W.LookupKey);
        if (found == W.ByPrefix.end() || found->second.empty())
            return {};
        return found->second.back()->URI;
    }

    void Declare(std::string_view prefix, std::string_view uri)
    {
        TNamespace& declared = W.Namespaces.emplace_back(TNamespace{FDepth, std::string(prefix), std::string(uri), {}});
        AssignLowerAscii(declared.Key, prefix);
        W.ByPrefix[declared.Key].push_back(&declared);
        FNamespacesInScope = true;
        H.StartPrefixMapping(declared.Prefix, declared.URI);
    }

    void LeaveLevel()
    {
        while (FNamespacesInScope && W.Namespaces.back().Level >= FDepth) {
            H.EndPrefixMapping(W.Namespaces.back().Prefix);
            W.ByPrefix[W.Namespaces.back().Key].pop_back();
            W.Namespaces.pop_back();
            FNamespacesInScope = !W.Namespaces.empty();
        }
        --FDepth;
    }

    void Document()
    {
        H.StartDocument();
        // Prolog: declarations, comments and a document type; whatever stands between them is dropped.
        while (p != FEnd) {
            const char next = Peek();
            if (next == ' ')
                StepOn();
            else if (next == '!') {
                StepOn();
                if (Peek() == '-')
                    Comment();
                else
                    DocumentType();
            } else if (next == '?')
                ProcessingInstruction();
            else
                break;
            SkipTo('<');
        }
        SkipWhileBlank();
        Expect('<');
        while (p != FEnd) {
            if (*p == '<') {
                const char next = Peek();
                if (next == '!') {
                    StepOn();
                    if (Peek() == '-')
                        Comment();
                    else
                        CData();
                } else if (next == '?')
                    ProcessingInstruction();
                else
                    Tag();
            } else
                TextRun();
        }
        H.EndDocument();
    }

    void Tag()
    {
        BeginConstruct();
        const char* tagStart = p;
        StepOnAscii();
        const bool isEndTag = Cur() == '/';
        if (isEndTag)
            ++p;
        TestNameStart();
        const char* nameStart = p;
        ScanTo(ccElementName);
        if (At('<')) {
            const auto [row, col] = PositionOf(tagStart);
            Fail(ecNotClosed, RwXMLMessages::ElementNotClosed(row, col));
        }
        std::string_view prefix, localName;
        const bool prefixed = At(':');
        if (prefixed) {
            prefix = Text(nameStart, p);
            StepOn();
            TestNameStart();
            const char* localStart = p;
            ScanTo(ccLocalName);
            localName = Text(localStart, p);
        }
        const std::string_view qName = Text(nameStart, p);
        if (!prefixed)
            localName = qName;
        SkipWhileBlank();

        if (isEndTag) {
            const std::string_view uri = LookupNamespace(prefix);
            Expect('>');
            // Closing what was never opened would take the depth below the root.
            if (FDepth == 0)
                Fail(ecEndTagWithoutElement, RwXMLMessages::EndTagWithoutElement());
            H.EndElement(uri, localName, qName);
            LeaveLevel();
        } else {
            if (++FDepth > TRwSAXParser::MaxDepth)
                Fail(ecTooDeep, RwXMLMessages::TooDeep(TRwSAXParser::MaxDepth));
            const TRwSAXAttributes* attributes = &W.Empty;
            if (Cur() != '/' && *p != '>') {
                ReadAttributes();
                attributes = &W.Attributes;
            }
            const std::string_view uri = LookupNamespace(prefix);
            if (Cur() == '/') {
                H.StartElement(uri, localName, qName, *attributes);
                H.EndElement(uri, localName, qName);
                LeaveLevel();
            } else
                H.StartElement(uri, localName, qName, *attributes);
        }

        SkipTo('>');
        if (FDepth != 0)
            Next();
        else {
            // The root is closed: only blanks may follow.
            StepOn();
            SkipWhileBlank();
            if (p != FEnd)
                Fail(ecMultipleRoots, RwXMLMessages::MultipleRoots());
        }
    }

    void FailOnTagEnd() const
    {
        if (At('<') || At('>'))
            Fail(ecAttributeValue, RwXMLMessages::MissingAttributeValue());
    }

    void ReadAttributes()
    {
        W.Attributes.Clear();
        for (;;) {
            const char* nameStart = p;
            ScanTo(ccAttributeName);
            FailOnTagEnd();
            std::string_view prefix, localName, qName;
            if (At(':')) {
                prefix = Text(nameStart, p);
                while (At(':'))
                    ++p;
                const char* localStart = p;
                ScanTo(ccAttributeLocal);
                FailOnTagEnd();
                localName = TrimControls(Text(localStart, p));
                qName = TrimControls(Text(nameStart, p));
            } else
                localName = qName = TrimControls(Text(nameStart, p));

            ScanTo(ccValueStart);
            FailOnTagEnd();
            const char quote = Cur();
            ++p;
            const char* valueStart = p;
            SkipTo(quote);
            const std::string_view value = Text(valueStart, p);

            if (W.Attributes.Count() < TRwSAXParser::MaxAttributes)
                KeepAttribute(prefix, localName, qName, value);

            while (p != FEnd && (Byte(p) <= 0x20 || *p == '"' || *p == '\''))
                ++p;
            if (p == FEnd || *p == '>' || *p == '/')
                return;
        }
    }

    void KeepAttribute(std::string_view prefix, std::string_view localName, std::string_view qName,
                       std::string_view value)
    {
        if (EqualsIgnoringAsciiCase(qName, "xmlns")) {
            W.Attributes.Add({localName, qName, {}, value});
            Declare({}, value);
        } else if (EqualsIgnoringAsciiCase(prefix, "xmlns")) {
            W.Attributes.Add({localName, qName, {}, value});
            Declare(localName, value);
        } else
            W.Attributes.Add({localName, qName, LookupNamespace(prefix), value});
    }

    void TextRun()
    {
        BeginConstruct();
        const char* start = p;
        // Most runs are the line break and indent between two tags: known blank once "<" follows.
        SkipWhileBlank();
        const bool blank = At('<');
        SkipTo('<');
        if (p == FEnd)
            EndOfInput();
        if (blank)
            H.IgnorableWhitespace(Text(start, p));
        else
            H.Characters(Text(start, p));
    }

    // Entered at the "!" of "<!-".
    void Comment()
    {
        BeginConstruct();
        Expect('!');
        StepOn();
        StepOn();
        StepOn();
        const char* start = p;
        SkipToSequence("-->");
        H.Comment(Text(start, p));
        SkipTo('>');
        Next();
    }

    // Entered at the "!" of "<!".
    void CData()
    {
        BeginConstruct();
        Expect('!');
        constexpr std::string_view opening = "![CDATA[";
        const char* q = p;
        for (std::size_t i = 0; i < opening.size(); ++i) {
            if (q == FEnd)
                EndOfInput();
            q += CharLength(q);
        }
        if (std::string_view(p, static_cast<std::size_t>(q - p)) != opening)
            Fail(ecCData, RwXMLMessages::CDataExpected(Text(p, q)));
        H.StartCDATA();
        p = q;
        const char* start = p;
        SkipToSequence("]]>");
        H.Characters(Text(start, p));
        H.EndCDATA();
        SkipTo('>');
        Next();
    }

    // Entered at the "<" of "<?".
    void ProcessingInstruction()
    {
        BeginConstruct();
        Expect('<');
        StepOn();
        StepOn();
        const char* targetStart = p;
        ScanTo(ccPITarget);
        const std::string_view target = Text(targetStart, p);
        std::string_view data;
        if (At(' ')) {
            while (At(' '))
                ++p;
            const char* dataStart = p;
            SkipTo('?');
            data = Text(dataStart, p);
        } else {
            while (At(' ') || At('?'))
                ++p;
        }
        H.ProcessingInstruction(target, data);
        SkipTo('>');
        StepOn();
    }

    // Entered at the "!"; the declaration is passed over, internal subset included.
    void DocumentType()
    {
        BeginConstruct();
        Expect('!');
        StepOn();
        const char* wordStart = p;
        SkipTo(' ');
        const std::string_view word = Text(wordStart, p);
        if (word != "DOCTYPE")
            Fail(ecDoctype, RwXMLMessages::DoctypeExpected(word));
        H.StartDTD();
        for (int open = 1;;) {
            StepOn();
            if (p == FEnd)
                break;
            if (*p == '<')
                ++open;
            else if (*p == '>' && --open == 0)
                break;
        }
        H.EndDTD();
        SkipTo('>');
        StepOn();
    }
};

std::string_view BaseName(std::string_view path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

TRwSAXParser::TRwSAXParser() : FWorkspace(std::make_unique<TRwSAXWorkspace>()) {}

TRwSAXParser::~TRwSAXParser() = default;

void TRwSAXParser::ParseBuffer(const char* buffer, std::size_t size, TRwSAXHandler& handler)
{
    FUnexpectedEOF = false;
    handler.Start();
    if (size == 0)
        throw ERwAssertionFailed(std::string(RwXMLMessages::EmptyStream) + " (" + std::string(BaseName(__FILE__)) +
                                 ", line " + std::to_string(__LINE__) + ")");
    const char* end = buffer + size;
    // Leading blanks and control bytes are not part of the document.
    const char* begin = buffer;
    while (begin != end && static_cast<unsigned char>(*begin) <= 0x20)
        ++begin;
    if (begin == end)
        --begin; // the last blank, so the reader has a byte to reject
    FWorkspace->Namespaces.clear();
    FWorkspace->ByPrefix.clear();
    FWorkspace->Repaired.clear();
    TReader(begin, end, handler, *FWorkspace).Run(FUnexpectedEOF);
    handler.Finished();
}
