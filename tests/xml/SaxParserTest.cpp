/*
 * Feeds byte buffers to TRwSAXParser and records every handler callback as a short token in one
 * space-separated string, so a single comparison checks the order and content of a whole parse.
 * Parse runs one document, catches the exception that ends it, and checks that the exception
 * agrees with what FatalError reported. Check runs a table of TCase through Parse. Further tests
 * use handlers of their own to count attributes, throw from a callback or query TRwSAXAttributes
 * directly. They also cover the depth and attribute limits, the replacement of ill-formed UTF-8,
 * the escaped excerpts quoted in messages and the locator's position.
 */
#include "xml/SaxParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes every event as a short token, so one string shows order and content of a whole parse.
class TRecorder : public TRwSAXHandler {
public:
    std::string Events;
    std::string FatalMessage;
    // Starts out as ecHandler, so the ecHandler check further down would pass even if FatalError
    // never ran; it is the "stop" message check that shows the call happened.
    TRwXMLErrorCode FatalCode = ecHandler;
    std::size_t FatalOffset = 0;
    // Taken from the locator at the moment of the fatal error; see
    // LocatorPointsAtTheConstructThatRanOut for the position it gives.
    long long FatalLine = 0, FatalCol = 0;

    void StartDocument() override { Add("startdoc"); }
    void EndDocument() override { Add("enddoc"); }
    void ProcessingInstruction(std::string_view target, std::string_view data) override
    {
        Add("pi(" + std::string(target) + "|" + std::string(data) + ")");
    }
    void StartPrefixMapping(std::string_view prefix, std::string_view uri) override
    {
        Add("ns(" + std::string(prefix) + "=" + std::string(uri) + ")");
    }
    void EndPrefixMapping(std::string_view prefix) override { Add("endns(" + std::string(prefix) + ")"); }
    void StartElement(std::string_view uri, std::string_view localName, std::string_view qName,
                      const TRwSAXAttributes& attributes) override
    {
        // For example, <x:a xmlns:x="u"> becomes "<x:a/a{u} xmlns:x/x=u>", with each attribute
        // named the same way as the element.
        std::string e = "<" + Name(uri, localName, qName);
        for (const auto& a : attributes.Items())
            e += " " + Name(a.URI, a.LocalName, a.QName) + "=" + std::string(a.Value);
        Add(e + ">");
    }
    void EndElement(std::string_view uri, std::string_view localName, std::string_view qName) override
    {
        Add("</" + Name(uri, localName, qName) + ">");
    }
    void Characters(std::string_view text) override { Add("chars(" + std::string(text) + ")"); }
    void IgnorableWhitespace(std::string_view text) override { Add("ws(" + std::string(text) + ")"); }
    void Comment(std::string_view text) override { Add("comment(" + std::string(text) + ")"); }
    void StartDTD() override { Add("dtd("); }
    void EndDTD() override { Add(")dtd"); }
    void StartCDATA() override { Add("cdata("); }
    void EndCDATA() override { Add(")cdata"); }
    // Only records the error and returns; the parse is still expected to end with an exception,
    // which Parse compares against these fields.
    void FatalError(const TRwSAXLocator& locator, const TRwXMLError& error) override
    {
        FatalMessage = error.Message;
        FatalCode = error.Code;
        FatalOffset = error.Offset;
        FatalLine = locator.LineNr();
        FatalCol = locator.ColNr();
    }

private:
    // The first token gets no leading space; when no callback runs at all, Events stays "", as the
    // cases for input with no markup expect.
    void Add(const std::string& event) { Events += (Events.empty() ? "" : " ") + event; }
    // Local and namespace shown only where they are not just the qualified name.
    static std::string Name(std::string_view uri, std::string_view localName, std::string_view qName)
    {
        std::string n(qName);
        // The local name is added only when it differs from the qualified name, for example "X:a"
        // becomes "X:a/a", while a plain "a" stays as it is.
        if (localName != qName)
            n += "/" + std::string(localName);
        if (!uri.empty())
            n += "{" + std::string(uri) + "}";
        return n;
    }
};

struct TOutcome {
    std::string Events;
    std::string Error; // message of the exception that ended the parse, empty when none
};

// Catches any std::exception, so parse errors, end-of-input errors and exceptions thrown by a
// handler all land in Error.
TOutcome Parse(std::string_view document)
{
    TRwSAXParser parser;
    TRecorder recorder;
    TOutcome outcome;
    try {
        parser.ParseBuffer(document.data(), document.size(), recorder);
    } catch (const std::exception& e) {
        outcome.Error = e.what();
        // The message FatalError received must equal the message of the exception that was thrown.
        EXPECT_EQ(recorder.FatalMessage, outcome.Error) << "the handler hears of every failure once";
        // Receivers keep the heading's line break by the code alone, so code and message must agree.
        EXPECT_EQ(HasNotWellformedHeading(recorder.FatalCode), outcome.Error.starts_with("The document is not wellformed!\r\n"))
            << "code " << recorder.FatalCode;
        // The reported offset may point at the end of the buffer but never past it.
        EXPECT_LE(recorder.FatalOffset, document.size());
    }
    outcome.Events = recorder.Events;
    return outcome;
}

// The heading ends in CRLF, and many error messages are this heading plus a specific sentence.
const std::string NotWellformed = "The document is not wellformed!\r\n";

struct TCase {
    std::string Document;
    std::string Events;
    // Left empty, meaning the parse is expected to finish without an exception.
    std::string Error = {};
};

void Check(const std::vector<TCase>& cases)
{
    for (const auto& c : cases) {
        // Failures then name the document that produced them.
        SCOPED_TRACE(c.Document);
        const TOutcome outcome = Parse(c.Document);
        EXPECT_EQ(outcome.Events, c.Events);
        EXPECT_EQ(outcome.Error, c.Error);
    }
}

// Text made only of whitespace is reported as ws(...), other text as chars(...), with references
// such as &amp; passed through undecoded. Whitespace after the root element produces no event, and
// nothing ends with a check that start and end tags match.
TEST(SaxParser, ElementsTextAndDepth)
{
    Check({
        {"<a/>", "startdoc <a> </a> enddoc"},
        {"<version iver=\"5\">2.1.0</version>", "startdoc <version iver=5> chars(2.1.0) </version> enddoc"},
        {"<r>  </r>", "startdoc <r> ws(  ) </r> enddoc"},
        {"<r>x &amp; y</r>", "startdoc <r> chars(x &amp; y) </r> enddoc"},
        {"<a>x<b/>y</a>", "startdoc <a> chars(x) <b> </b> chars(y) </a> enddoc"},
        {"<t>\n  Foo\n</t>", "startdoc <t> chars(\n  Foo\n) </t> enddoc"},
        // names are not matched against the open element, and open elements at the end are no error
        {"<a></b>", "startdoc <a> </b> enddoc"},
        {"<a><b></b>", "startdoc <a> <b> </b> enddoc"},
        {"<a\n>x</a\t>", "startdoc <a> chars(x) </a> enddoc"},
        {"<a/>\r\n  \t", "startdoc <a> </a> enddoc"},
        {"\n  <?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r/>",
         "startdoc pi(xml|version=\"1.0\" encoding=\"UTF-8\") <r> </r> enddoc"},
        // between constructs of the prolog anything is dropped
        {"<?xml version=\"1.0\"?>junk<r/>", "startdoc pi(xml|version=\"1.0\") <r> </r> enddoc"},
        {"< junk<r/>", "startdoc <r> </r> enddoc"},
        {"<?pi?><r/>", "startdoc pi(pi|) <r> </r> enddoc"},
    });
}

TEST(SaxParser, CommentsInstructionsCDataAndDocumentType)
{
    // CDATA content arrives as one chars() between the cdata markers, even when it is empty. A
    // document type yields only dtd( )dtd, and the entity it declares is not expanded in the text.
    Check({
        {"<a>x<!--c-->y</a>", "startdoc <a> chars(x) comment(c) chars(y) </a> enddoc"},
        {"<a><!-- a - b --></a>", "startdoc <a> comment( a - b ) </a> enddoc"},
        {"<a><!--c-->E! News<?p d?>A?</a>", "startdoc <a> comment(c) chars(E! News) pi(p|d) chars(A?) </a> enddoc"},
        {"<r><![CDATA[a<b]]></r>", "startdoc <r> cdata( chars(a<b) )cdata </r> enddoc"},
        {"<r><![CDATA[]]></r>", "startdoc <r> cdata( chars() )cdata </r> enddoc"},
        {"<r><![CDATA[a]b]]x]]></r>", "startdoc <r> cdata( chars(a]b]]x) )cdata </r> enddoc"},
        {"<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", "startdoc dtd( )dtd <r> chars(&e;) </r> enddoc"},
    });
}

TEST(SaxParser, Attributes)
{
    // Attributes need no space between them, duplicates are both kept, either quote character
    // works, and values are passed through with their references undecoded.
    Check({
        {"<a b=\"1\"c='2'>", "startdoc <a b=1 c=2> enddoc"},
        {"<a b=\"x>y\" c='say \"hi\"'/>", "startdoc <a b=x>y c=say \"hi\"> </a> enddoc"},
        {"<a b=\"1\" b=\"2\"/>", "startdoc <a b=1 b=2> </a> enddoc"},
        {"<a  b = \"1\" / >", "startdoc <a b=1> </a> enddoc"},
        {"<a b=\"&lt;&amp;\"/>", "startdoc <a b=&lt;&amp;> </a> enddoc"},
    });
}

TEST(SaxParser, Namespaces)
{
    // Prefixes match their declarations without regard to case ("X:a" takes xmlns:x), and a
    // default namespace applies to unprefixed attributes as well. An undeclared prefix gets no URI
    // and raises no error. Within one tag, an attribute is resolved only by declarations that come
    // before it: x:y gets no URI, while x:z takes the later "2".
    Check({
        {"<x:a xmlns:x=\"u\"></x:a>",
         "startdoc ns(x=u) <x:a/a{u} xmlns:x/x=u> </x:a/a{u}> endns(x) enddoc"},
        {"<X:a xmlns:x=\"u\"/>", "startdoc ns(x=u) <X:a/a{u} xmlns:x/x=u> </X:a/a{u}> endns(x) enddoc"},
        {"<a xmlns=\"u\" b=\"1\"/>", "startdoc ns(=u) <a{u} xmlns=u b{u}=1> </a{u}> endns() enddoc"},
        {"<r><y:a/></r>", "startdoc <r> <y:a/a> </y:a/a> </r> enddoc"},
        // an inner declaration hides an outer one of the same prefix until its element ends
        {"<a xmlns:x='1'><b xmlns:X='2'><x:c/></b><x:d/></a>",
         "startdoc ns(x=1) <a xmlns:x/x=1> ns(X=2) <b xmlns:X/X=2> <x:c/c{2}> </x:c/c{2}> </b> endns(X) "
         "<x:d/d{1}> </x:d/d{1}> </a> endns(x) enddoc"},
        {"<a x:y='v' xmlns:x='1' xmlns:x='2' x:z='w'/>",
         "startdoc ns(x=1) ns(x=2) <a x:y/y=v xmlns:x/x=1 xmlns:x/x=2 x:z/z{2}=w> </a> endns(x) endns(x) enddoc"},
    });
}

TEST(SaxParser, NotWellformedDocuments)
{
    // Events delivered before the failure stay recorded, and no enddoc follows. Some messages
    // carry the NotWellformed heading and some do not; Parse checks that this agrees with the
    // error code.
    Check({
        {"<a/><b/>", "startdoc <a> </a>", NotWellformed + "A XML document may not contain multiple root elements."},
        {"<a/><!--x-->", "startdoc <a> </a>", NotWellformed + "A XML document may not contain multiple root elements."},
        {"<a b=1>", "startdoc", NotWellformed + "Missing attribute value."},
        {"<a b>", "startdoc", NotWellformed + "Missing attribute value."},
        {"<:a>", "startdoc",
         "The current character \":\" is only a valid NameStartChar when NameSpaces are not supported!"},
        {"<1a>", "startdoc", "The current character \"1\" is not a valid NameStartChar!"},
        {"<a:1>", "startdoc", "The current character \"1\" is not a valid NameStartChar!"},
        {"<\xF0\x9F\x98\x80/>", "startdoc", "The current character \"\xF0\x9F\x98\x80\" is not a valid NameStartChar!"},
        {"<a<b>", "startdoc", NotWellformed + "An element was not closed correctly (Row: 1, Col: 0)."},
        {"<r>\n<a<b>", "startdoc <r> ws(\n)", NotWellformed + "An element was not closed correctly (Row: 2, Col: 1)."},
        // the column counts characters, not bytes
        {"<r>\xC3\xA4<a<b>", "startdoc <r> chars(\xC3\xA4)",
         NotWellformed + "An element was not closed correctly (Row: 1, Col: 4)."},
        {"<r></r x>", "startdoc <r>", NotWellformed + "\">\" expected, but \"x\" found!"},
        {"<r><\xC3\xA4!x></r>", "startdoc <r>", NotWellformed + "\"!\" expected, but \"\xC3\xA4\" found!"},
        {"<!doctype r><r/>", "startdoc", "\"DOCTYPE\" expected, but \"doctype\" found"},
        {"<r><!DOCTYPE r></r>", "startdoc <r>", "![CDATA[ expected, but \"!DOCTYPE\" found"},
        // closing what was never opened would take the depth below the root
        {"</a><b/>", "startdoc", NotWellformed + "An end tag was found where no element is open."},
    });
}

TEST(SaxParser, InputThatEndsTooEarly)
{
    // Whatever was delivered before the input ran out stays recorded, including an unfinished
    // comment and a CDATA section that is closed early. Input that does not begin with "<"
    // produces no events at all, not even startdoc.
    Check({
        {"<a>text", "startdoc <a>", "Unexpected EOF"},
        {"<a", "startdoc", "Unexpected EOF"},
        {"<a b=\"1", "startdoc", "Unexpected EOF"},
        {"<a/", "startdoc <a> </a>", "Unexpected EOF"},
        {"<?xml version=\"1.0\"?>", "startdoc pi(xml|version=\"1.0\")", "Unexpected EOF"},
        {"<r><!-- open", "startdoc <r> comment( open)", "Unexpected EOF"},
        {"<r><![CDATA[x", "startdoc <r> cdata( chars(x) )cdata", "Unexpected EOF"},
        {"<r><![CD", "startdoc <r>", "Unexpected EOF"},
        {"<!DOCTYPE r [", "startdoc dtd( )dtd", "Unexpected EOF"},
        {"<r>\xE2\x82", "startdoc <r>", "Unexpected EOF"},
        // anything that is not markup, a byte-order mark included, is no XML for this reader
        {"abc", "", "Unexpected EOF"},
        {"\xEF\xBB\xBF<r/>", "", "Unexpected EOF"},
        {" \r\n ", "", "Unexpected EOF"},
    });
}

TEST(SaxParser, EmptyInputIsACallerError)
{
    TRwSAXParser parser;
    TRecorder recorder;
    try {
        // An empty buffer is refused as an assertion failure, and FatalMessage stays empty.
        parser.ParseBuffer("", 0, recorder);
        FAIL() << "no exception";
    } catch (const ERwAssertionFailed& e) {
        // rfind(..., 0) == 0 tests only that the message begins with this text; what follows the
        // "(" is not compared.
        EXPECT_EQ(std::string(e.what()).rfind("It is not possible to parse empty streams! (", 0), 0u) << e.what();
    }
    EXPECT_EQ(recorder.FatalMessage, "");
}

TEST(SaxParser, Utf8)
{
    // Ill-formed bytes in text and attribute values become U+FFFD (EF BF BD). An encoded surrogate
    // (ED A0 80) gives three replacement characters, one for each byte.
    Check({
        {"<r a=\"\xF0\x9F\x8C\xA6\">\xF0\x9F\x8C\xA6 \xC3\xBC</r>",
         "startdoc <r a=\xF0\x9F\x8C\xA6> chars(\xF0\x9F\x8C\xA6 \xC3\xBC) </r> enddoc"},
        {"<\xC3\xA4\xE2\x82\xAC/>", "startdoc <\xC3\xA4\xE2\x82\xAC> </\xC3\xA4\xE2\x82\xAC> enddoc"},
        {"<r>a\xFF" "b\xC3(</r>", "startdoc <r> chars(a\xEF\xBF\xBD" "b\xEF\xBF\xBD() </r> enddoc"},
        {"<r a='\xED\xA0\x80'/>", "startdoc <r a=\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD> </r> enddoc"},
    });
}

TEST(SaxParser, AByteThatCannotContinueACharacterIsReadAsWhatItIs)
{
    // A lead byte whose sequence is cut short is one U+FFFD; the markup after it stays markup.
    Check({
        {"<r>\xC3<b/></r>", "startdoc <r> chars(\xEF\xBF\xBD) <b> </b> </r> enddoc"},
        {"<r><t>Caf\xC3</t>\r\n<t>x</t></r>\r\n",
         "startdoc <r> <t> chars(Caf\xEF\xBF\xBD) </t> ws(\r\n) <t> chars(x) </t> </r> enddoc"},
        {"<r><t>\xF0\x9F\x98</t></r>", "startdoc <r> <t> chars(\xEF\xBF\xBD) </t> </r> enddoc"},
        {"<r a='\xE2\x82' b=\"\xF4\x8F\"/>", "startdoc <r a=\xEF\xBF\xBD b=\xEF\xBF\xBD> </r> enddoc"},
        {"<r\xC3><!--\xE2--><![CDATA[\xC3]]></r\xC3>",
         "startdoc <r\xEF\xBF\xBD> comment(\xEF\xBF\xBD) cdata( chars(\xEF\xBF\xBD) )cdata </r\xEF\xBF\xBD> enddoc"},
        // 0xFE and 0xFF begin no sequence at all: each is a piece of its own.
        {"<r>a\xFE\xFF<b/>\xFF</r><!---->", "startdoc <r> chars(a\xEF\xBF\xBD\xEF\xBF\xBD) <b> </b> chars(\xEF\xBF\xBD) </r>",
         NotWellformed + "A XML document may not contain multiple root elements."},
        // the column counts an ill-formed piece as one character
        {"<r>\xC3\xFF<a<b>", "startdoc <r> chars(\xEF\xBF\xBD\xEF\xBF\xBD)",
         NotWellformed + "An element was not closed correctly (Row: 1, Col: 5)."},
    });
}

// The end of a text or an attribute value is looked for a block of sixteen bytes first: ends just
// inside, on and just past a block's edge, with a character of several bytes across the edge, all
// read alike.
TEST(SaxParser, EndsNearTheEdgeOfABlock)
{
    std::vector<TCase> cases;
    // Run lengths of 1, 15, 16, 17 and 32 bytes, plus two- and three-byte characters that end on,
    // or run across, byte 16. Each text is used as a double-quoted value, a single-quoted value
    // and element text.
    for (const std::string& text : {std::string(1, 'x'), std::string(15, 'x'), std::string(16, 'x'), std::string(17, 'x'),
                                    std::string(32, 'x'), std::string(14, 'x') + "\xC3\xBC", std::string(15, 'x') + "\xC3\xBC",
                                    std::string(15, 'x') + "\xE2\x82\xAC" + std::string(14, 'y')})
        cases.push_back({"<r a=\"" + text + "\"><t b='" + text + "'>" + text + "</t></r>",
                         "startdoc <r a=" + text + "> <t b=" + text + "> chars(" + text + ") </t> </r> enddoc"});
    Check(cases);
}

TEST(SaxParser, StrayBytesFarIntoALongDocument)
{
    // Long well-formed texts with an odd length in bytes, then bad bytes.
    std::string umlauts = "a";
    for (int i = 0; i < 40000; ++i)
        umlauts += "\xC3\xA4";
    Check({
        {"<r><ab>" + umlauts + "</ab><b>\xC3<c/></b></r>",
         "startdoc <r> <ab> chars(" + umlauts + ") </ab> <b> chars(\xEF\xBF\xBD) <c> </c> </b> </r> enddoc"},
        {"<r><ab x='" + umlauts + "'/>\xF0<c/></r>",
         "startdoc <r> <ab x=" + umlauts + "> </ab> chars(\xEF\xBF\xBD) <c> </c> </r> enddoc"},
    });
}

TEST(SaxParser, NestingIsBounded)
{
    // Opens depth elements and closes none; elements still open at the end are no error.
    const auto nested = [](int depth) {
        std::string document;
        for (int i = 0; i < depth; ++i)
            document += "<a>";
        return document;
    };
    const int maximum = TRwSAXParser::MaxDepth;
    EXPECT_EQ(Parse(nested(maximum)).Error, "");
    // Closing one element and opening another keeps the depth at MaxDepth, so this is accepted.
    EXPECT_EQ(Parse(nested(maximum) + "</a>" + nested(1)).Error, "");
    EXPECT_EQ(Parse(nested(maximum + 1)).Error,
              NotWellformed + "Elements are nested deeper than " + std::to_string(maximum) + " levels.");
    // An empty-element tag at MaxDepth counts as one level more and fails just like an extra open
    // tag.
    EXPECT_EQ(Parse(nested(maximum) + "<b/>").Error,
              NotWellformed + "Elements are nested deeper than " + std::to_string(maximum) + " levels.");
}

// A tag's attributes are kept up to the limit and the rest are read and dropped, namespace
// declarations among them; the document goes on as usual after the tag.
TEST(SaxParser, AttributesPerTagAreBounded)
{
    const int maximum = TRwSAXParser::MaxAttributes;
    std::string tag = "<r><a";
    for (int i = 0; i < maximum; ++i)
        tag += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
    // Puts a namespace declaration and a further attribute beyond the limit; neither may reach the
    // handler, and parsing must go on with <x:c/> and <d>.
    const std::string document = tag + " xmlns:x='u' b='more'><x:c/></a><d e='1'/></r>";
    struct : TRwSAXHandler {
        std::vector<std::string> Tags; // name and attribute count of each start tag
        void StartElement(std::string_view, std::string_view, std::string_view qName,
                          const TRwSAXAttributes& attributes) override
        {
            // The QName of the last kept attribute, or "" when there are none, which gives the
            // trailing space in "r 0 ".
            std::string last = attributes.Count() ? std::string(attributes.Items().back().QName) : "";
            Tags.push_back(std::string(qName) + " " + std::to_string(attributes.Count()) + " " + last);
        }
        void StartPrefixMapping(std::string_view, std::string_view) override { Tags.push_back("declared"); }
    } counter;
    TRwSAXParser parser;
    parser.ParseBuffer(document.data(), document.size(), counter);
    // "declared" never appears, so StartPrefixMapping is not called for the dropped xmlns:x, and
    // <d e='1'/> afterwards is read normally.
    EXPECT_EQ(counter.Tags, (std::vector<std::string>{"r 0 ", "a " + std::to_string(maximum) + " a" + std::to_string(maximum - 1),
                                                      "x:c 0 ", "d 1 e"}));
}

TEST(SaxParser, MessagesQuoteTheDocumentAsAShortEscapedExcerpt)
{
    const std::string doctype = "\"DOCTYPE\" expected, but \"";
    Check({
        {"<!X\r\nSuccess!\r\n", "startdoc", doctype + "X\\r\\nSuccess!\\r\\n\" found"},
        {"<!" + std::string(100, 'a') + " r>", "startdoc", doctype + std::string(40, 'a') + "...\" found"},
        {"<r><!X\r\n\tSuccess!", "startdoc <r>", "![CDATA[ expected, but \"!X\\r\\n\\tSuc\" found"},
        {"<r></r \xC2\x85>", "startdoc <r>", NotWellformed + "\">\" expected, but \"\\u0085\" found!"},
        {"<r></r \xE2\x80\xA8>", "startdoc <r>", NotWellformed + "\">\" expected, but \"\\u2028\" found!"},
        {"<\x7F/>", "startdoc", "The current character \"\\u007F\" is not a valid NameStartChar!"},
    });
}

TEST(SaxParser, LocatorPointsAtTheConstructThatRanOut)
{
    TRwSAXParser parser;
    TRecorder recorder;
    const std::string document = "<r>\n  <a>\n  text";
    // Running out of input throws ERwTextParserEOF, after which UnexpectedEOF() reports true.
    EXPECT_THROW(parser.ParseBuffer(document.data(), document.size(), recorder), ERwTextParserEOF);
    EXPECT_TRUE(parser.UnexpectedEOF());
    // the text run begins with the line feed after <a>
    EXPECT_EQ(recorder.FatalLine, 2);
    EXPECT_EQ(recorder.FatalCol, 6);
    EXPECT_EQ(recorder.FatalCode, ecUnexpectedEOF);
    EXPECT_EQ(recorder.FatalOffset, document.find("\n  text"));
}

TEST(SaxParser, HandlerExceptionEndsTheParse)
{
    struct TThrower : TRecorder {
        void StartElement(std::string_view u, std::string_view l, std::string_view q,
                          const TRwSAXAttributes& a) override
        {
            TRecorder::StartElement(u, l, q, a);
            if (q == "b")
                throw std::runtime_error("stop");
        }
    } thrower;
    TRwSAXParser parser;
    const std::string document = "<a><b/><c/></a>";
    // An exception thrown by the handler propagates unchanged. FatalError receives its message,
    // and no later events, such as <c> or any end tags, are delivered.
    EXPECT_THROW(parser.ParseBuffer(document.data(), document.size(), thrower), std::runtime_error);
    EXPECT_EQ(thrower.Events, "startdoc <a> <b>");
    EXPECT_EQ(thrower.FatalMessage, "stop");
    EXPECT_EQ(thrower.FatalCode, ecHandler);

    // the same parser reads the next document from a clean state
    TRecorder recorder;
    const std::string next = "<x:r xmlns:x='u'/>";
    // Reusing the parser after the aborted parse must give the full event sequence, with no
    // namespace or depth carried over from the earlier parse.
    parser.ParseBuffer(next.data(), next.size(), recorder);
    EXPECT_EQ(recorder.Events, "startdoc ns(x=u) <x:r/r{u} xmlns:x/x=u> </x:r/r{u}> endns(x) enddoc");
}

TEST(SaxParser, AttributeList)
{
    struct TInspector : TRwSAXHandler {
        void StartElement(std::string_view, std::string_view, std::string_view, const TRwSAXAttributes& a) override
        {
            // Lookups by name ignore case: "B" finds b at index 0, and ("U", "C") finds x:c at
            // index 2. Value uses list order, so Value(1) is the value of B, and every Type is
            // "CDATA".
            EXPECT_EQ(a.Count(), 3);
            EXPECT_EQ(a.IndexOfQName("B"), 0);
            EXPECT_EQ(a.IndexOfQName("nope"), -1);
            EXPECT_EQ(a.IndexOf("U", "C"), 2);
            EXPECT_EQ(a.Value(1), "2");
            EXPECT_EQ(a.Type(2), "CDATA");
            try {
                // One past the end of the list throws ERwXMLParseError with ecListIndex and the
                // index in its message.
                a.Value(3);
                ADD_FAILURE() << "no exception";
            } catch (const ERwXMLParseError& e) {
                EXPECT_EQ(e.ErrorCode(), ecListIndex);
                EXPECT_STREQ(e.what(), "List index (3) out of bounds!");
            }
        }
    };
    TRwSAXParser parser;
    const std::string nested = "<r xmlns:x='u'><a b='1' B='2' x:c='3'/></r>";
    struct TOuterSkipper : TInspector {
        void StartElement(std::string_view u, std::string_view l, std::string_view q,
                          const TRwSAXAttributes& a) override
        {
            // Only <a> is inspected, because <r> has just one attribute, xmlns:x, and would fail
            // the Count() == 3 check.
            if (q == "a")
                TInspector::StartElement(u, l, q, a);
        }
    } skipper;
    parser.ParseBuffer(nested.data(), nested.size(), skipper);
}

} // namespace
