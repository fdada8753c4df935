#include "xml/EntityReferences.h"

#include <gtest/gtest.h>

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
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a<b & \"c\"", "a&lt;b &amp; &quot;c&quot;"},
        {"it's >", "it&apos;s &gt;"},
        {"\r\n\t\x1F", "&#13;&#10;&#9;&#31;"},
        {std::string("a\0b", 3), "ab"},
        {"\xC3\xBC \xF0\x9F\x8C\xA6", "\xC3\xBC \xF0\x9F\x8C\xA6"},
    };
    for (const auto& [text, encoded] : cases) {
        EXPECT_EQ(EscapeXmlText(text), encoded) << text;
        EXPECT_EQ(DecodeReferences(encoded), text.find('\0') == std::string::npos ? text : "ab");
    }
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

} // namespace
