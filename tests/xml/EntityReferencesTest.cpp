#include "xml/EntityReferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

TEST(EntityReferences, Decode)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"Tom &amp; Jerry", "Tom & Jerry"},
        {"AT&T rocks", "AT&T rocks"},
        {"&lt;b&gt;", "<b>"},
        {"&#65;&#x42;&#X43;", "ABC"},
        {"&#169;", "\xC2\xA9"},
        {"&euro;", "\xE2\x82\xAC"},
        {"&apos;&quot;", "'\""},
        {"&Auml;&auml;&thetasym;&yuml;&nbsp;", "\xC3\x84\xC3\xA4\xCF\x91\xC3\xBF\xC2\xA0"},
        {"&AMP;&nosuch;&thetasymx;", "&AMP;&nosuch;&thetasymx;"},
        // same letters as a known name, so the same folded key: still no match
        {"&mhetasyt;", "&mhetasyt;"},
        {"A&B&amp;", "A&B&amp;"},
        {"&amp;amp;", "&amp;"},
        {"a & b", "a & b"},
        {"ends in &", "ends in &"},
        {"&;", "&;"},
        // the integer forms the rest of the program reads
        {"&#+65;&#0x41;&#$41;", "AAA"},
        // beyond the 16-bit range: the character named, or the reference as written when there is none
        {"&#x1F326;&#128512;", "\xF0\x9F\x8C\xA6\xF0\x9F\x98\x80"},
        {"&#x110000;&#-1;&#xFFFFFFFF;", "&#x110000;&#-1;&#xFFFFFFFF;"},
        // characters XML forbids stay as written; tabs and line breaks do not
        {"&#0;&#1;&#x1B;&#xFFFE;&#xFFFF;", "&#0;&#1;&#x1B;&#xFFFE;&#xFFFF;"},
        {"&#9;&#10;&#13;", "\t\n\r"},
        // surrogates: a high one with the low one directly after it is one character, any other
        // one is a character UTF-8 cannot hold
        {"&#55357;&#56832;|&#xD83D;&#xDE00;|&#xd83d;&#56832;", "\xF0\x9F\x98\x80|\xF0\x9F\x98\x80|\xF0\x9F\x98\x80"},
        {"&#xD800;|&#xDE00;&#xD83D;|&#xD83D; &#xDE00;", "\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD \xEF\xBF\xBD"},
        {"&#xD83D;&#xD83D;&#xDE00;&#xDE00;", "\xEF\xBF\xBD\xF0\x9F\x98\x80\xEF\xBF\xBD"},
        {"&#xD83D;&amp;&#xD83D;&#65;", "\xEF\xBF\xBD&\xEF\xBF\xBD" "A"},
        {"\xC3\xBC &amp; \xE2\x82\xAC", "\xC3\xBC & \xE2\x82\xAC"},
    };
    for (const auto& [text, decoded] : cases)
        EXPECT_EQ(DecodeReferences(text), decoded) << text;
}

TEST(EntityReferences, DecodeRejectsDigitsThatAreNoInteger)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"&#;", "'''' is not a valid integer value"},
        {"x &#12a; y", "''12a'' is not a valid integer value"},
        {"&#xZZ;", "''$ZZ'' is not a valid integer value"},
        {"&#x;", "''$'' is not a valid integer value"},
        {"&#99999999999;", "''99999999999'' is not a valid integer value"},
        // the digits are quoted as a short excerpt, line breaks shown escaped
        {"&#1\r\nSuccess!\r\n;", "''1\\r\\nSuccess!\\r\\n'' is not a valid integer value"},
        {"&#" + std::string(60, '1') + ";", "''" + std::string(40, '1') + "...'' is not a valid integer value"},
    };
    for (const auto& [text, message] : cases) {
        try {
            DecodeReferences(text);
            ADD_FAILURE() << text << " decoded";
        } catch (const EXmlConvertError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

TEST(EntityReferences, Encode)
{
    const struct {
        std::string Text;
        std::string Encoded;
        std::string Decoded; // what decoding the encoded text gives back
    } cases[] = {
        {"a<b & \"c\"", "a&lt;b &amp; &quot;c&quot;", "a<b & \"c\""},
        {"it's >", "it&apos;s &gt;", "it's >"},
        {"\r\n\t", "&#13;&#10;&#9;", "\r\n\t"},
        // characters XML forbids cannot be written even as references
        {std::string("a\0b\x01\x1B[31mc\x1F\x7F", 12), "ab[31mc\x7F", "ab[31mc\x7F"},
        {"x\xEF\xBF\xBEy\xEF\xBF\xBFz\xEF\xBF\xBD", "xyz\xEF\xBF\xBD", "xyz\xEF\xBF\xBD"},
        // ill-formed UTF-8 is no character either
        {"\xC3(\xFF\xED\xA0\x80", "\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
         "\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xC3\xBC \xF0\x9F\x8C\xA6", "\xC3\xBC \xF0\x9F\x8C\xA6", "\xC3\xBC \xF0\x9F\x8C\xA6"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeXmlText(c.Text), c.Encoded) << c.Text;
        EXPECT_EQ(DecodeReferences(c.Encoded), c.Decoded) << c.Text;
    }
}

// Every "&" starts a candidate that ends at the next ";" or blank: a text of nothing but "&" must
// not make each one search the rest of the text.
TEST(EntityReferences, LongRunsOfAmpersandsTakeLinearTime)
{
    const std::string ampersands(4'000'000, '&');
    std::string written;
    AppendWellFormedXml(ampersands, written, false);
    EXPECT_EQ(written.size(), ampersands.size() * 5);
    EXPECT_EQ(written.find_first_not_of("&amp;"), std::string::npos);
    EXPECT_EQ(DecodeReferences(ampersands + ";"), ampersands + ";");
    EXPECT_EQ(EscapeXmlText(ampersands).size(), ampersands.size() * 5);
    // and with a reference at the very end, which every candidate before it could reach
    written.clear();
    AppendWellFormedXml(ampersands + "#65;", written, false);
    EXPECT_TRUE(written.ends_with("&amp;&#65;"));
    // numeric candidates whose digits are no number, and long runs of digits
    std::string numeric;
    for (int i = 0; i < 1'000'000; ++i)
        numeric += i % 2 ? "&#" : "&#000";
    numeric += ";";
    written.clear();
    AppendWellFormedXml(numeric, written, false);
    EXPECT_EQ(written.size(), numeric.size() + 4 * 1'000'000);
}

TEST(EntityReferences, WellFormedXml)
{
    using namespace std::string_view_literals;
    const struct {
        std::string Text;
        std::string Content;
        std::string Attribute;
    } cases[] = {
        {"plain 'text' > \xC3\xBC", "plain 'text' > \xC3\xBC", "plain 'text' > \xC3\xBC"},
        // the references XML knows stay as written
        {"&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&#x1F600;", "&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&#x1F600;",
         "&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&#x1F600;"},
        // a bare "&" and references that name nothing are text
        {"AT&T & &nosuch; &#x110000; &#12a; &", "AT&amp;T &amp; &amp;nosuch; &amp;#x110000; &amp;#12a; &amp;",
         "AT&amp;T &amp; &amp;nosuch; &amp;#x110000; &amp;#12a; &amp;"},
        // nor do predefined names that are cut short, written otherwise or end in a blank
        {"&AMP;&amp &lt&gt x;&quo;&ampx;&apos", "&amp;AMP;&amp;amp &amp;lt&amp;gt x;&amp;quo;&amp;ampx;&amp;apos",
         "&amp;AMP;&amp;amp &amp;lt&amp;gt x;&amp;quo;&amp;ampx;&amp;apos"},
        // other references become their characters, escaped where they would be markup
        {"&eacute;&nbsp;&#X41;&#+60;&#$26;", "\xC3\xA9\xC2\xA0" "A&lt;&amp;", "\xC3\xA9\xC2\xA0" "A&lt;&amp;"},
        {"&#xD83D;&#xDE00;|&#xD800;", "\xF0\x9F\x98\x80|\xEF\xBF\xBD", "\xF0\x9F\x98\x80|\xEF\xBF\xBD"},
        // characters XML forbids are dropped, written or referenced
        {std::string("a\0b\x01" "c\x1F\td\r\ne\xEF\xBF\xBE" "f\xEF\xBF\xBF" "g\xEF\xBF\xBD"sv) + "&#1;&#x0;&#xFFFE;h",
         "abc\td\r\nefg\xEF\xBF\xBDh", "abc\td\r\nefg\xEF\xBF\xBDh"},
        // markup characters
        {"<\"x\"> ]]> ]] >", "&lt;\"x\"> ]]&gt; ]] >", "&lt;&quot;x&quot;> ]]&gt; ]] >"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        std::string content = "<t>", attribute = "<t a=\"";
        AppendWellFormedXml(c.Text, content, false);
        AppendWellFormedXml(c.Text, attribute, true);
        EXPECT_EQ(content, "<t>" + c.Content);
        EXPECT_EQ(attribute, "<t a=\"" + c.Attribute);
    }
}


// Long texts are converted a piece at a time: wherever WellFormedXmlCut allows a cut, the pieces,
// converted with the output emptied in between, give what the whole gives. The texts hold what
// could differ at a cut: references, a surrogate pair, "]]" before ">", dropped characters.
TEST(EntityReferences, PiecesCutWhereAllowedConvertLikeTheWhole)
{
    using namespace std::string_view_literals;
    const std::string texts[] = {
        "AT&T &amp; &&&&;&#65&#66; &#xD83D;&#xDE00;&#xD83D;&x",
        "]]> ]&#X5D;> ]]&#1;> ]]\x01&#X3E;> ]]\x01>&amp;]]>",
        std::string("a \0&b\x1F&c\xEF\xBF\xBE&d&eacute;&nosuch &#12a; \r\n&"sv),
        std::string(40, '&') + "lt;" + std::string(10, ' ') + "&quot;",
    };
    for (const std::string& text : texts) {
        for (const bool attributeValue : {false, true}) {
            std::string whole;
            AppendWellFormedXml(text, whole, attributeValue);
            for (std::size_t least = 0; least <= text.size(); ++least) {
                std::string_view rest = text;
                std::string pieces;
                std::string out;
                while (!rest.empty()) {
                    const std::size_t cut = WellFormedXmlCut(rest, least);
                    ASSERT_GE(cut, std::min(least, rest.size()));
                    out.clear();
                    AppendWellFormedXml(rest.substr(0, cut), out, attributeValue);
                    pieces += out;
                    rest.remove_prefix(cut);
                }
                EXPECT_EQ(pieces, whole) << text << " cut from " << least;
            }
        }
    }
}

} // namespace
