/*
 * Table-driven tests of the std::string entity helpers. Each Decode case pairs an input with its
 * expected output. Each error case pairs an input with the EXmlConvertError message it must raise.
 * Each Encode case also decodes its own result again to check the round trip.
 */
#include "xml/XmlEntities.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(XmlEntities, Decode)
{
    // The cases fix the decoder's rules. Only exact, case-sensitive known names and well-formed
    // numeric references (decimal, or hex after x or X) are replaced, and anything else stays as
    // written. The result is not decoded a second time, so "&amp;amp;" yields "&amp;".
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
        {"&#x110000;&#xD800;&#-1;&#xFFFFFFFF;", "&#x110000;&#xD800;&#-1;&#xFFFFFFFF;"},
        {"\xC3\xBC &amp; \xE2\x82\xAC", "\xC3\xBC & \xE2\x82\xAC"},
    };
    for (const auto& [text, decoded] : cases)
        EXPECT_EQ(DecodeXmlEntities(text), decoded) << text;
}

// Digits that do not read as an integer throw instead of passing through. The message shows the
// digits between doubled quotes, and a hex reference's digits get a "$" prefix. A decimal value
// too long to read, as in the last case, fails the same way.
TEST(XmlEntities, DecodeRejectsDigitsThatAreNoInteger)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"&#;", "'''' is not a valid integer value"},
        {"x &#12a; y", "''12a'' is not a valid integer value"},
        {"&#xZZ;", "''$ZZ'' is not a valid integer value"},
        {"&#x;", "''$'' is not a valid integer value"},
        {"&#99999999999;", "''99999999999'' is not a valid integer value"},
    };
    for (const auto& [text, message] : cases) {
        try {
            DecodeXmlEntities(text);
            // Reached only when decoding did not throw, which counts as a failure of the case.
            ADD_FAILURE() << text << " decoded";
        } catch (const EXmlConvertError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

TEST(XmlEntities, Encode)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a<b & \"c\"", "a&lt;b &amp; &quot;c&quot;"},
        {"it's >", "it&apos;s &gt;"},
        {"\r\n\t\x1F", "&#13;&#10;&#9;&#31;"},
        {std::string("a\0b", 3), "ab"},
        {"\xC3\xBC \xF0\x9F\x8C\xA6", "\xC3\xBC \xF0\x9F\x8C\xA6"},
    };
    for (const auto& [text, encoded] : cases) {
        EXPECT_EQ(EncodeXmlEntities(text), encoded) << text;
        // Encoding drops a NUL byte, so the round trip of "a\0b" gives "ab"; every other input
        // decodes back to itself.
        EXPECT_EQ(DecodeXmlEntities(encoded), text.find('\0') == std::string::npos ? text : "ab");
    }
}

} // namespace
