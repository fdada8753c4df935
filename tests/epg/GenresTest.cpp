/*
 * Checks how TGenreTable looks up genre names by code in the [Genre] section of a TMemIniFile.
 * Codes match keys the way the ini file matches them, and the last duplicate key wins. Names are
 * escaped for XML content. A missing file or section gives an empty name for every code. The genre
 * file shipped with the program is checked for its main codes and for names that need no escaping.
 */
#include "epg/Genres.h"

#include "base/MemIniFile.h"
#include "base/ProgramFolder.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Builds an in-memory ini from text, so no file on disk is needed.
TMemIniFile IniText(const QString& text)
{
    TMemIniFile ini;
    ini.SetText(text);
    return ini;
}

TEST(Genres, CodesMatchKeysAsTheIniFileDoes)
{
    // The [Other] entry must not be found, and the trailing control byte is dropped from the name.
    const TGenreTable genres(IniText(QString::fromUtf8(
        "[Other]\n32=Not this\n"
        "[Genre]\n16=Movie\nab=Alpha\n16=Documentary\n\xC3\x84=Umlaut\nLongCodeBeyondSixteenChars=Long\n"
        "x=Rock & Roll <live> Kids' &amp; Teens'\x01\n")));
    const struct {
        const char* Code;
        const char* Name;
    } cases[] = {
        {"16", "Documentary"}, // the last duplicate counts
        {"AB", "Alpha"},
        {"\xC3\xA4", "Umlaut"},
        {"longcodebeyondsixteenchars", "Long"},
        // made fit for XML content; what is already is kept
        {"x", "Rock &amp; Roll &lt;live> Kids' &amp; Teens'"},
        {"16 ", ""}, // the code is not trimmed
        {"32", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(genres.Name(c.Code), c.Name) << c.Code;
}

TEST(Genres, MissingFileOrSectionGivesNoNames)
{
    EXPECT_EQ(TGenreTable(TMemIniFile(QStringLiteral("/nonexistent/EnglishGenres.lng"))).Name("16"), "");
    // Only a section named Genre counts; Genres is a different section.
    EXPECT_EQ(TGenreTable(IniText(QStringLiteral("[Genres]\n16=Movie\n"))).Name("16"), "");
}

TEST(Genres, ShippedFileLiesBesideTheProgramAndNamesTheMainCodes)
{
    const QString fileName = ProgramFolder() + QStringLiteral("EnglishGenres.lng");
    ASSERT_TRUE(QFile::exists(fileName));
    const TMemIniFile file(fileName, TIniEncoding::FromBOM);
    const TGenreTable genres(file);
    EXPECT_EQ(genres.Name("16"), "Movie/Drama");
    EXPECT_EQ(genres.Name("17"), "Detective/Thriller");
    EXPECT_EQ(genres.Name("32"), "News/Current affairs");
    EXPECT_EQ(genres.Name("64"), "Sports");
    EXPECT_EQ(genres.Name("80"), "Children's/Youth programmes");
    // Names go into XMLTV unescaped.
    for (const TIniLine& line : file.ReadSectionValues(QStringLiteral("Genre"))) {
        // A line of the section that is not a key=value entry fails here.
        EXPECT_TRUE(line.IsEntry) << line.Key.toStdString();
        EXPECT_FALSE(line.Value.contains(u'&') || line.Value.contains(u'<')) << line.Key.toStdString();
    }
}

} // namespace
