/*
 * Tests TCustomXmlReader through TLoggingReader, a subclass whose two handlers append one entry
 * per call to Log. A start tag logs "S<level>:name attrs" and an end tag logs "E<level>:name[text]
 * attrs", where level is FLevel and attrs is QuoteAttr() at that moment. Each test parses a
 * document with ParseUTF8String and compares the log or the exception raised. The tests cover text
 * runs and CDATA with and without EvaluateEnteties, nesting depth, failures that become Exception
 * or EXmlParseError with a code and position, how a failing HTML page is named, reuse after a
 * handler abort, empty input and attribute lookup. A last test covers the QString overloads of the
 * entity helpers.
 */
#include "xmlreader/CustomXmlReader.h"

#include "base/Exceptions.h"
#include "xmlreader/XmlEntities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Logs what a reader sees in its two handlers: depth, name, own text and attributes.
class TLoggingReader : public TCustomXmlReader {
public:
    // One entry per handler call, separated by single blanks; it is kept across parses until a
    // test clears it.
    std::string Log;
    std::string ThrowAt; // element whose start raises EAbort

    // FLevel is the current element depth: 0 inside the root, and -1 once a parse has closed every
    // element. When a handler throws, it stays where it stood.
    int Level() const { return FLevel; }
    const std::vector<std::string>& Names() const { return NodeNames; }
    const TXmlAttributes& Attributes() const { return Attr; }

protected:
    // Checks that the reader has already pushed this name at this level and has collected no text
    // for it yet, then logs the entry. When the name equals ThrowAt it throws EAbort, and the
    // reader reports that message with its references decoded, as "XML Error:stop <now>".
    void StartElement(std::string_view name) override
    {
        EXPECT_EQ(NodeNames[static_cast<std::size_t>(FLevel)], name);
        EXPECT_EQ(Texts[static_cast<std::size_t>(FLevel)], "");
        Add("S" + std::to_string(FLevel) + ":" + std::string(name) + Quoted());
        if (name == ThrowAt)
            throw EAbort(QStringLiteral("stop &lt;now&gt;"));
    }
    // Text() is the element's text as the reader collected it: escaped or decoded according to
    // EvaluateEnteties.
    void EndElement(std::string_view name) override
    {
        Add("E" + std::to_string(FLevel) + ":" + std::string(name) + "[" + Text().toStdString() + "]" + Quoted());
    }

private:
    std::string Quoted() const { return QuoteAttr(); }
    // The separator goes only before the second and later entries, so a log never starts with a
    // blank.
    void Add(const std::string& entry) { Log += (Log.empty() ? "" : " ") + entry; }
};

// Decode is copied into EvaluateEnteties. When it is false, references in text stay as written and
// CDATA content is escaped to match them; when it is true, both arrive as plain characters.
struct TCase {
    std::string Document;
    std::string Log;
    bool Decode = false;
};

TEST(CustomXmlReader, WhatTheHandlersSee)
{
    // Bytes that are not valid UTF-8 come out as \xEF\xBF\xBD, the Unicode replacement character,
    // in text and in attribute values alike. This covers a lone \xFF and a sequence cut short by a
    // tag. A lone high-surrogate reference is replaced the same way.
    const std::vector<TCase> cases = {
        {"<version iver=\"5\">2.1.0</version>", "S0:version iver=\"5\" E0:version[2.1.0] iver=\"5\""},
        {"<r><a>1</a><a/></r>", "S0:r S1:a E1:a[1] S1:a E1:a[] E0:r[]"},
        {"<r><t>Tom &amp; Jerry</t></r>", "S0:r S1:t E1:t[Tom &amp; Jerry] E0:r[]"},
        {"<r><t a='&lt;&quot;'>Tom &amp; Jerry</t></r>", "S0:r S1:t a=\"<\"\" E1:t[Tom & Jerry] a=\"<\"\" E0:r[] a=\"<\"\"",
         true},
        // CDATA is a run of text: escaped as written text would be, or plain when decoding.
        {"<t><![CDATA[a<b & \"c\">]]></t>", "S0:t E0:t[a&lt;b &amp; \"c\"&gt;]"},
        {"<t><![CDATA[a<b & \"c\">]]></t>", "S0:t E0:t[a<b & \"c\">]", true},
        // Text and CDATA side by side are one run, blanks included.
        {"<t>x<![CDATA[ \n ]]></t>", "S0:t E0:t[x \n ]"},
        {"<t>First<![CDATA[x]]>, third</t>", "S0:t E0:t[Firstx, third]"},
        {"<t>A &amp; B<![CDATA[ & C]]> &amp; D</t>", "S0:t E0:t[A &amp; B &amp; C &amp; D]"},
        {"<t>A &amp; B<![CDATA[ & C &amp;]]> &amp; D</t>", "S0:t E0:t[A & B & C &amp; & D]", true},
        {"<t>\n  <![CDATA[x]]><![CDATA[y]]>\n</t>", "S0:t E0:t[\n  xy\n]"},
        // an element or a comment ends the run
        {"<t>a<!--c--><![CDATA[b]]></t>", "S0:t E0:t[b]"},
        {"<t>a<![CDATA[b]]><u/> \n<!--c--> </t>", "S0:t S1:u E1:u[] E0:t[ab]"},
        {"<t>\n  Foo\n</t>", "S0:t E0:t[\n  Foo\n]"},
        // attributes are those of the last start tag; text is the last non-blank run directly inside
        {"<p a=\"1\"><c b=\"2\"/></p>", "S0:p a=\"1\" S1:c b=\"2\" E1:c[] b=\"2\" E0:p[] b=\"2\""},
        // values copied because they were decoded or repaired stay whole however many a tag has
        {"<r a='&lt;1' b='&lt;2' c='&lt;3' d='&lt;4' e='&lt;5' f='&lt;6' g='&lt;7' h='&lt;8' i='&lt;9'/>",
         "S0:r a=\"<1\" b=\"<2\" c=\"<3\" d=\"<4\" e=\"<5\" f=\"<6\" g=\"<7\" h=\"<8\" i=\"<9\" E0:r[] a=\"<1\" b=\"<2\" "
         "c=\"<3\" d=\"<4\" e=\"<5\" f=\"<6\" g=\"<7\" h=\"<8\" i=\"<9\"", true},
        {"<r a='1\xFF' b='2\xFF' c='3\xFF' d='4\xFF' e='5\xFF'/>",
         "S0:r a=\"1\xEF\xBF\xBD\" b=\"2\xEF\xBF\xBD\" c=\"3\xEF\xBF\xBD\" d=\"4\xEF\xBF\xBD\" e=\"5\xEF\xBF\xBD\" E0:r[] "
         "a=\"1\xEF\xBF\xBD\" b=\"2\xEF\xBF\xBD\" c=\"3\xEF\xBF\xBD\" d=\"4\xEF\xBF\xBD\" e=\"5\xEF\xBF\xBD\""},
        {"<a>x<b/>y</a>", "S0:a S1:b E1:b[] E0:a[y]"},
        {"<a>x<b/> \n </a>", "S0:a S1:b E1:b[] E0:a[x]"},
        {"<r>\xC3\xA4\xF0\x9F\x8C\xA6\xFF" "abc</r>", "S0:r E0:r[\xC3\xA4\xF0\x9F\x8C\xA6\xEF\xBF\xBD" "abc]"},
        {"<r><t>Caf\xC3</t><t>x</t></r>", "S0:r S1:t E1:t[Caf\xEF\xBF\xBD] S1:t E1:t[x] E0:r[]"},
        // surrogate pairs written as two references
        {"<r a='&#xD83D;&#xDE00;'>&#55357;&#56832;&#xD800;</r>",
         "S0:r a=\"\xF0\x9F\x98\x80\" E0:r[\xF0\x9F\x98\x80\xEF\xBF\xBD] a=\"\xF0\x9F\x98\x80\"", true},
        // the name of the end tag is passed on as written
        {"<a></b>", "S0:a E0:b[]"},
    };
    // A fresh reader for each case, so no state from an earlier parse can reach the log.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Document);
        TLoggingReader reader;
        reader.EvaluateEnteties = c.Decode;
        reader.ParseUTF8String(QByteArray::fromStdString(c.Document));
        EXPECT_EQ(reader.Log, c.Log);
        // -1 shows that the parse closed every element it opened, even when the end tag's name
        // differs, as in "<a></b>".
        EXPECT_EQ(reader.Level(), -1);
    }
}

TEST(CustomXmlReader, KeepsElementsDeeperThanEightLevels)
{
    // Twenty nested elements. The level-19 entries and Names().at(19) show that the name stack
    // holds every level, not only the first eight.
    std::string document;
    for (int i = 0; i < 20; ++i)
        document += "<e" + std::to_string(i) + ">";
    document += "deep";
    for (int i = 19; i >= 0; --i)
        document += "</e" + std::to_string(i) + ">";
    TLoggingReader reader;
    reader.ParseUTF8String(QByteArray::fromStdString(document));
    EXPECT_NE(reader.Log.find("S19:e19 E19:e19[deep] E18:e18[]"), std::string::npos) << reader.Log;
    EXPECT_EQ(reader.Names().at(19), "e19");
}

// Opens depth elements and closes none. A depth of 1001 passes the 1000-level limit, and the
// nesting message is what the reader reports for that document.
std::string Nested(int depth)
{
    std::string document;
    for (int i = 0; i < depth; ++i)
        document += "<a>";
    return document;
}

struct TFailure {
    std::string Document;
    QString Message;
    bool Decode = false;
};

TEST(CustomXmlReader, FailuresBecomeXmlErrors)
{
    const std::vector<TFailure> cases = {
        {"abc", "XML Error:Unexpected EOF"},
        {"<a>text", "XML Error:Unexpected EOF"},
        {"<a/><b/>", "XML Error:The document is not wellformed!\r\nA XML document may not contain multiple root elements."},
        // the parser's message is decoded, unless it holds a reference that cannot be
        {"<r><!&amp;xyz>", "XML Error:![CDATA[ expected, but \"!&xy\" found"},
        {"<r><!&#;xyz>", "XML Error:![CDATA[ expected, but \"!&#;xyz>\" found"},
        {"<r>&#12a;</r>", "XML Error:''12a'' is not a valid integer value", true},
        {"<r a='&#x;'/>", "XML Error:''$'' is not a valid integer value", true},
        // what a message quotes can add no line, not even through references the message decodes
        {"<!X\r\nSuccess!\r\n", "XML Error:\"DOCTYPE\" expected, but \"X\\r\\nSuccess!\\r\\n\" found"},
        {"<!X&#13;&#10;Success!&#13;&#10;", "XML Error:\"DOCTYPE\" expected, but \"X\\r\\nSuccess!\\r\\n\" found"},
        {"<r>&#1\r\n2;</r>", "XML Error:''1\\r\\n2'' is not a valid integer value", true},
        {Nested(1001), "XML Error:The document is not wellformed!\r\nElements are nested deeper than 1000 levels."},
    };
    // Every failure reaches the caller as an Exception whose ClassName() is plain "Exception" and
    // whose message starts with "XML Error:". When Decode is set, a bad numeric reference in text
    // or in an attribute value is reported with the integer-conversion message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Document);
        TLoggingReader reader;
        reader.EvaluateEnteties = c.Decode;
        try {
            reader.ParseUTF8String(QByteArray::fromStdString(c.Document));
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.ClassName(), "Exception");
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
}

TEST(CustomXmlReader, ParseErrorsTellWhyAndWhereTheParserStopped)
{
    const struct {
        std::string Document;
        TRwXMLErrorCode Code;
        std::size_t Offset;
        long long Line;
        long long Column;
    } cases[] = {
        {"<r>\r\n  <b x=1/>\r\n</r>", ecAttributeValue, 14, 2, 10},
        {"<r>\n\n\n  <!X>", ecUnexpectedEOF, 9, 4, 4},
        {"<a/><b/>", ecMultipleRoots, 4, 1, 4},
        {"<a>text", ecUnexpectedEOF, 3, 1, 3},
        {"<r><b/></r>", ecHandler, 5, 1, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Document);
        TLoggingReader reader;
        // ThrowAt is "b" for every case, but only the last case ends in the handler abort and so
        // gives ecHandler. The first case also holds a b, yet it fails first on the unquoted
        // attribute value x=1.
        reader.ThrowAt = "b";
        try {
            reader.ParseUTF8String(QByteArray::fromStdString(c.Document));
            ADD_FAILURE() << "no exception";
        } catch (const EXmlParseError& e) {
            EXPECT_EQ(e.ClassName(), "Exception");
            EXPECT_EQ(e.Code(), c.Code);
            // Offset, Line and Column are where the parser stopped, as the reader reports them;
            // the cases fix their values for CRLF and LF line ends alike.
            EXPECT_EQ(e.Offset(), c.Offset);
            EXPECT_EQ(std::make_pair(e.Line(), e.Column()), std::make_pair(c.Line, c.Column));
        }
    }
}

// A web page in place of the server's XML is named as such, whatever failed in it; a page the reader
// reads through, or a document of another root, is not.
TEST(CustomXmlReader, AnHtmlPageThatFailsIsNamedAsSuch)
{
    const std::string page = "<!DOCTYPE html>\n<HTML><head><title>Log in</title></head><body>";
    const std::string htmlMessage = "XML Error:The reply is an HTML page, not the media server's XML.";
    const struct {
        std::string Document;
        std::string Message; // empty: the parse succeeds
    } cases[] = {
        {page + "<b>x</b></body></HTML>", htmlMessage},
        {page + "<input disabled></body></HTML>", htmlMessage},
        {page + "<p>x</p></body></HTML>", ""},
        {"<r><b/></r>", "XML Error:stop <now>"},
        {"<r><input disabled></r>", "XML Error:The document is not wellformed!\r\nMissing attribute value."},
    };
    // One reader serves every case, so each parse has to start from the reader's own reset state
    // rather than from a fresh object.
    TLoggingReader reader;
    reader.ThrowAt = "b";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Document);
        try {
            reader.ParseUTF8String(QByteArray::fromStdString(c.Document));
            // Reaching this line means the parse succeeded, which only the case with an empty
            // Message expects.
            EXPECT_EQ(c.Message, "");
        } catch (const EXmlParseError& e) {
            EXPECT_EQ(e.Message(), QString::fromStdString(c.Message));
        }
    }
}

TEST(CustomXmlReader, HandlerExceptionEndsTheParseAndTheReaderCanBeReused)
{
    // After the abort at b, the log ends at S2:b and Level() stays 2, so a failed parse leaves its
    // state as it was. The clean log of the last parse shows that the next ParseUTF8String starts
    // over.
    TLoggingReader reader;
    reader.ThrowAt = "b";
    try {
        reader.ParseUTF8String("<r><a><b/><c/></a></r>");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.ClassName(), "Exception");
        EXPECT_EQ(e.Message(), "XML Error:stop <now>");
    }
    EXPECT_EQ(reader.Log, "S0:r S1:a S2:b");
    EXPECT_EQ(reader.Level(), 2);

    reader.Log.clear();
    // An unterminated CDATA section also fails, and the reader must still parse the next document
    // normally.
    EXPECT_THROW(reader.ParseUTF8String("<x><![CDATA["), Exception);
    reader.Log.clear();
    reader.ParseUTF8String("<x>t</x>");
    EXPECT_EQ(reader.Log, "S0:x E0:x[t]");
}

TEST(CustomXmlReader, EmptyReplyIsAnAssertionFailure)
{
    TLoggingReader reader;
    try {
        // An empty QByteArray is refused with EAssertionFailed rather than with the "XML Error:"
        // Exception that every other failure becomes.
        reader.ParseUTF8String(QByteArray());
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.ClassName(), "EAssertionFailed");
        EXPECT_TRUE(e.Message().startsWith("It is not possible to parse empty streams! (")) << e.what();
    }
}

TEST(CustomXmlReader, AttributeLookup)
{
    TLoggingReader reader;
    // Before any parse there are no attributes, so QuoteAttr() is empty.
    EXPECT_EQ(reader.QuoteAttr(), "");
    reader.ParseUTF8String("<r start=\"1\" title=\"a b\" Title=\"c\" \xC3\x84=\"x=y\"/>");
    EXPECT_EQ(reader.QuoteAttr(), " start=\"1\" title=\"a b\" Title=\"c\" \xC3\x84=\"x=y\"");
    // Name lookup ignores letter case, so "TITLE" matches. With both "title" and "Title" present,
    // the one written first wins.
    EXPECT_EQ(reader.Attributes().Value("TITLE"), "a b");
    // The case-blind match also works for the non-ASCII name, found through its other letter case,
    // and a value holding "=" comes back whole.
    EXPECT_EQ(reader.Attributes().ValueText("\xC3\xA4"), "x=y");
    EXPECT_EQ(reader.Attributes().Value("missing"), "");
    EXPECT_EQ(reader.Attributes().Items().size(), 4u);
    // Each parse replaces the attribute set, so the root's four attributes are gone after "<r/>".
    reader.ParseUTF8String("<r/>");
    EXPECT_EQ(reader.Attributes().Items().size(), 0u);
    EXPECT_EQ(reader.Attributes().Value("start"), "");
}

TEST(XmlEntitiesText, DecodeAndEncode)
{
    // A reference above the 16-bit range decodes to one character, which QString stores as a
    // surrogate pair. Encoding escapes the five special characters, and CR and LF as numeric
    // references.
    EXPECT_EQ(DecodeXmlEntities(QStringLiteral("Tom &amp; Jerry &#x1F326;")), QStringLiteral("Tom & Jerry \U0001F326"));
    EXPECT_EQ(EncodeXmlEntities(QStringLiteral("Z\u00FCrich <\"&'>\r\n")),
              QStringLiteral("Z\u00FCrich &lt;&quot;&amp;&apos;&gt;&#13;&#10;"));
    try {
        DecodeXmlEntities(QStringLiteral("&#xZZ;"));
        ADD_FAILURE() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "''$ZZ'' is not a valid integer value");
    }
}

} // namespace
