#include "base/Exceptions.h"
#include "base/MemIniFile.h"

#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <QDir>
#include <QStringEncoder>

namespace {

class IniFileTest : public TempDirTest {
protected:
    TMemIniFile Load(const QByteArray& bytes, TIniEncoding encoding = TIniEncoding::FromBOM)
    {
        WriteBytes(Path("t.ini"), bytes);
        return TMemIniFile(Path("t.ini"), encoding);
    }
};

struct ReadCase {
    const char* text;
    const char* section;
    const char* key;
    const char* expected; // nullptr: the default comes back
};

TEST_F(IniFileTest, ReadsStringsByTheTextRules)
{
    const ReadCase cases[] = {
        {"[S]\r\nk=v\r\n", "S", "k", "v"},
        {"  [ S ]  \nk  =  v w  \n", "S", "k", "v w"},         // trimming of headers, keys, values
        {"[S]\nk=a=b\n", "S", "k", "a=b"},                      // split at the first "="
        {"[S]\n;k=v\n", "S", "k", nullptr},                     // comment
        {"k=v\n[S]\n", "S", "k", nullptr},                      // before the first header: dropped
        {"[S]\nk=1\n[T]\n[S]\nj=2\n", "S", "k", nullptr},       // a repeated section finds the last one
        {"[S]\nk=1\n[T]\n[S]\nj=2\n", "s", "J", "2"},           // sections and keys ignore case
        {"[S]\nk=1\nK=2\n", "S", "k", "2"},                     // the last duplicate key wins
        {"[S]\nk=\n", "S", "k", ""},                            // empty value is not the default
        {"[S]\nk\n", "S", "k", nullptr},                        // a line without "=" matches no key
        {"[S]\rk=v\r", "S", "k", "v"},                          // bare CR line ends
        {"[]\nk=v\n", "", "k", "v"},
    };
    for (const ReadCase& c : cases) {
        const TMemIniFile ini = Load(c.text);
        EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.expected ? QString::fromUtf8(c.expected) : "default")
            << c.text;
    }
}

TEST_F(IniFileTest, ReadsIntegersAndBooleans)
{
    const struct {
        const char* value;
        int integer;
        bool boolean;
    } cases[] = {
        {"42", 42, true},     {"-7", -7, true},    {"0", 0, false},     {"2", 2, true},
        {"0x20", 32, true},   {"0X1f", 31, true},  {"$10", 16, true},   {"abc", 99, true},
        {"0x", 99, true},     {"", 99, true},      {"1.5", 99, true},   {"99999999999", 99, true},
    };
    for (const auto& c : cases) {
        const TMemIniFile ini = Load(QByteArray("[S]\nk=") + c.value + "\n");
        EXPECT_EQ(ini.ReadInteger("S", "k", 99), c.integer) << c.value;
        EXPECT_EQ(ini.ReadBool("S", "k", true), c.boolean) << c.value;
    }
    EXPECT_EQ(Load("[S]\n").ReadInteger("S", "missing", 5), 5);
}

TEST_F(IniFileTest, WritesInPlaceAppendsAndKeepsWhatItDoesNotKnow)
{
    TMemIniFile ini = Load("; comment\nbefore any section\n[A]\nOld=1\nplain line\n ; k=v \nkeep=x\n[B]\nb=2\n", TIniEncoding::UTF8);
    ini.WriteString("a", "OLD", "9");       // replaced in place; the key's case follows the writer
    ini.WriteInteger("A", "New", 3);        // appended at the end of its section
    ini.WriteBool("C", "flag", true);       // a new section goes last
    // Comments stay where they were, and are no lines to a reader.
    EXPECT_EQ(ini.ReadSectionValues("A").size(), 4);
    EXPECT_FALSE(ini.ValueExists("A", "; k"));
    EXPECT_EQ(ini.ToBytes(), QByteArray("\xEF\xBB\xBF; comment\r\n"
                                        "[A]\r\nOLD=9\r\nplain line\r\n; k=v\r\nkeep=x\r\nNew=3\r\n\r\n"
                                        "[B]\r\nb=2\r\n\r\n"
                                        "[C]\r\nflag=1\r\n\r\n"));
}

TEST_F(IniFileTest, DecodesByTheByteOrderMark)
{
    const QString text = QString::fromUtf8("[S]\r\nname=Kölner Straße 😀\r\n");
    const QByteArray utf8 = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    const QByteArray utf16le = QByteArray("\xFF\xFE", 2) + QStringEncoder(QStringConverter::Utf16LE).encode(text);
    const QByteArray utf16be = QByteArray("\xFE\xFF", 2) + QStringEncoder(QStringConverter::Utf16BE).encode(text);
    for (const QByteArray& bytes : {utf8, utf16le, utf16be, text.toUtf8()}) {
        TMemIniFile ini = Load(bytes);
        EXPECT_EQ(ini.ReadString("S", "name", ""), QString::fromUtf8("Kölner Straße 😀"));
        // Written back in the encoding it was read in.
        EXPECT_EQ(ini.ToBytes().left(2), bytes.left(2));
    }
    // A given UTF-8 encoding reads files with and without its byte-order mark.
    EXPECT_EQ(Load(text.toUtf8(), TIniEncoding::UTF8).ReadString("S", "name", ""), QString::fromUtf8("Kölner Straße 😀"));
    EXPECT_EQ(Load(utf8, TIniEncoding::UTF8).ToBytes(), utf8 + "\r\n");
}

TEST_F(IniFileTest, InvalidUtf8IsAnErrorNotSilentlyAltered)
{
    EXPECT_THROW(Load("\xEF\xBB\xBF[S]\nk=\xFF\n"), Exception);
    EXPECT_THROW(Load("[S]\nk=\xC3\n", TIniEncoding::UTF8), Exception);
}

TEST_F(IniFileTest, MissingFileIsEmptyAndUpdateFileCreatesIt)
{
    TMemIniFile ini(Path("new.ini"), TIniEncoding::UTF8);
    EXPECT_TRUE(ini.ReadSectionValues("S").isEmpty());
    ini.WriteString("S", "k", "v");
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(Path("new.ini")), QByteArray("\xEF\xBB\xBF[S]\r\nk=v\r\n\r\n"));
}

TEST_F(IniFileTest, UpdateFileThatFailsHalfWayKeepsTheOldFile)
{
    WriteBytes(Path("t.ini"), "[S]\nk=old\n");
    TMemIniFile ini(Path("t.ini"), TIniEncoding::UTF8);
    ini.WriteString("S", "k", QString(100, u'n'));
    {
        const FileSizeLimit limit(16);
        EXPECT_THROW(ini.UpdateFile(), EFCreateError);
    }
    EXPECT_EQ(ReadBytes(Path("t.ini")), QByteArray("[S]\nk=old\n"));
    EXPECT_EQ(QDir(Path("")).entryList(QDir::Files), QStringList{"t.ini"});
}

TEST_F(IniFileTest, SectionValuesKeepFileOrderAndPlainLines)
{
    const TMemIniFile ini = Load("[Channels]\n2=b\n1=a\njunk\n2=c\n");
    const QList<TIniLine> lines = ini.ReadSectionValues("channels");
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].Key, "2");
    EXPECT_EQ(lines[1].Value, "a");
    EXPECT_FALSE(lines[2].IsEntry);
    EXPECT_EQ(lines[2].Key, "junk");
    EXPECT_EQ(lines[3].Value, "c");
}

} // namespace
