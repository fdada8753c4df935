// Stray bytes never swallow markup: a byte that cannot continue a sequence ends the ill-formed piece
// before it. A well-formed document must read the same as given and behind a comment holding
// ill-formed pieces, the last a lead byte right before the comment's end; events and failures must
// match.
#include "xml/SaxParser.h"
#include "xml/Utf8.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Turns each parser event into text, so that two parses compare as two strings: Events grows by
// one record per event, in the order the parser calls them.
class TRecorder : public TRwSAXHandler {
public:
    std::string Events;
    bool SkipFirstComment = false;

    void StartDocument() override { Add("SD"); }
    void EndDocument() override { Add("ED"); }
    void ProcessingInstruction(std::string_view target, std::string_view data) override { Add("PI", target, data); }
    void StartPrefixMapping(std::string_view prefix, std::string_view uri) override { Add("SP", prefix, uri); }
    void EndPrefixMapping(std::string_view prefix) override { Add("EP", prefix); }
    void StartElement(std::string_view uri, std::string_view localName, std::string_view qName,
                      const TRwSAXAttributes& attributes) override
    {
        Add("SE", uri, localName, qName);
        for (const TRwSAXAttribute& a : attributes.Items())
            Add("A", a.URI, a.LocalName, a.QName, a.Value);
    }
    void EndElement(std::string_view uri, std::string_view localName, std::string_view qName) override
    {
        Add("EE", uri, localName, qName);
    }
    void Characters(std::string_view text) override { Add("C", text); }
    void IgnorableWhitespace(std::string_view text) override { Add("W", text); }
    void Comment(std::string_view text) override
    {
        // Drops only the first comment of a parse, the one put in front of the document, so a
        // comment inside the document is still recorded in both runs.
        if (SkipFirstComment)
            SkipFirstComment = false;
        else
            Add("CM", text);
    }
    void StartDTD() override { Add("SDTD"); }
    void EndDTD() override { Add("EDTD"); }
    void StartCDATA() override { Add("SCD"); }
    void EndCDATA() override { Add("ECD"); }

private:
    // Each record is the event's name, then ':' length ':' text for each text, then ';'. The
    // length keeps texts apart even when they hold ':' or ';': Add("C", "a;b") gives C:3:a;b; .
    template <class... Texts>
    void Add(std::string_view event, Texts... texts)
    {
        Events.append(event);
        ((Events.append(":").append(std::to_string(std::string_view(texts).size())).append(":").append(texts)), ...);
        Events.append(";");
    }
};

// Returns empty on success, else the message. Every message that gives a position becomes one
// fixed text, so only failures without a position must match word for word.
std::string Parse(std::string_view document, TRecorder& recorder)
{
    TRwSAXParser parser;
    try {
        parser.ParseBuffer(document.data(), document.size(), recorder);
    } catch (const std::exception& e) {
        const std::string message = e.what();
        // Positions differ by the comment put in front.
        return message.find("(Row: ") == std::string::npos ? message : "element not closed";
    }
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view document(reinterpret_cast<const char*>(data), size);
    // The length 33 is given because the set begins with a NUL byte; it holds 0x00 to 0x1F and the
    // space. Input whose first other byte is not '<', or that is not valid UTF-8, is skipped.
    const auto first = document.find_first_not_of(std::string_view("\0\1\2\3\4\5\6\7\10\11\12\13\14\15\16\17\20"
                                                                   "\21\22\23\24\25\26\27\30\31\32\33\34\35\36\37 ",
                                                                   33));
    if (first == std::string_view::npos || document[first] != '<' || !IsValidUtf8(document))
        return 0;
    TRecorder direct, behindStray;
    behindStray.SkipFirstComment = true;
    const std::string directError = Parse(document, direct);
    // The same document behind the comment of stray bytes. behindStray skips that comment's event,
    // so any other difference in events or errors means the stray bytes changed what the parser
    // saw.
    const std::string strayError = Parse("<!--\x80\xFF\xF0\x9F\xE2-->" + std::string(document), behindStray);
    if (direct.Events != behindStray.Events || directError != strayError)
        std::abort();
    return 0;
}
