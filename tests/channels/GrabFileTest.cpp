/*
 * Writes grab files from ticked channels with SaveGrabFile and reads them back with
 * ReadGrabFileChannelIds and GrabEntries. The fixture fills a manager with four channels whose
 * names carry spaces, an equals sign, backslashes and non-ASCII letters. Tick marks channels by
 * EPG id, and ReadBack writes raw bytes to a file and reads back its id set. A saved grab file is
 * UTF-8 with a byte order mark, and its [Channels] section maps each EPG id to name\category\root.
 */
#include "base/Exceptions.h"
#include "base/MemIniFile.h"
#include "channels/ChannelManager.h"
#include "channels/GrabFile.h"
#include "support/Channels.h"

#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <utility>

namespace {

const QByteArray bom("\xEF\xBB\xBF");

class GrabFileTest : public TempDirTest {
protected:
    void SetUp() override
    {
        const struct {
            const char* root;
            const char* category;
            const char* name;
            std::int64_t epgId;
        } channels[] = {
            {"Astra 19.2°E", "Sky & Co", " Sport1 ", 562954320948981},
            {"Astra 19.2°E", "ARD", "a=b\\c", 562954315180093},
            {"DVB-T2", "ARD", "rbb", -880795518567169},
            {"Astra 19.2°E", "Sky & Co", "Sky Cinema Comédie", 562954320948980},
        };
        for (const auto& c : channels) {
            FManager.Add(
                MakeChannel(QString::fromUtf8(c.root), QString::fromUtf8(c.category), QString::fromUtf8(c.name), c.epgId));
        }
    }

    // Ticks exactly the channels whose EPG id is in ids and unticks all the others.
    void Tick(const QSet<std::int64_t>& ids)
    {
        for (TDVBVChannel* channel : FManager.GetAllChannels())
            channel->IsChecked = ids.contains(channel->rEPGChannelID.ID);
    }

    QSet<std::int64_t> ReadBack(const QByteArray& bytes)
    {
        WriteBytes(Path("in.grab"), bytes);
        return ReadGrabFileChannelIds(Path("in.grab"));
    }

    TChannelManager FManager;
};

TEST_F(GrabFileTest, SavesTheFileFormAndReadsItBack)
{
    // Three of the four channels are ticked, so Sky Cinema Comédie stays out of the file.
    const QSet<std::int64_t> ticked{562954320948981, 562954315180093, -880795518567169};
    Tick(ticked);
    WriteBytes(Path("t.grab"), "[Other]\r\nx=1\r\n"); // a save replaces whatever was there
    SaveGrabFile(FManager, Path("t.grab"));
    // Entries follow tree order, and the name's spaces, equals sign and backslash are written
    // unchanged. The key ends at the first equals sign, so a=b\c stays in the value.
    const QByteArray expected = bom
        + QByteArray("[Channels]\r\n"
                     "562954320948981= Sport1 \\Sky & Co\\Astra 19.2°E\r\n"
                     "562954315180093=a=b\\c\\ARD\\Astra 19.2°E\r\n"
                     "-880795518567169=rbb\\ARD\\DVB-T2\r\n"
                     "\r\n");
    EXPECT_EQ(ReadBytes(Path("t.grab")), expected);

    // Reading the file back gives the ticked set, and saving that selection again gives the same
    // bytes.
    const QSet<std::int64_t> opened = ReadGrabFileChannelIds(Path("t.grab"));
    EXPECT_EQ(opened, ticked);
    Tick(opened);
    SaveGrabFile(FManager, Path("again.grab"));
    EXPECT_EQ(ReadBytes(Path("again.grab")), expected);

    // What the grab run sees: keys as written, values trimmed, file order.
    const QList<TGrabEntry> entries = GrabEntries(TMemIniFile(Path("t.grab"), TIniEncoding::UTF8));
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].Key, "562954320948981");
    EXPECT_EQ(entries[0].Value, QString::fromUtf8("Sport1 \\Sky & Co\\Astra 19.2°E"));
    EXPECT_EQ(entries[2].Key, "-880795518567169");
}

TEST_F(GrabFileTest, NothingTickedIsTheByteOrderMarkAlone)
{
    Tick({});
    SaveGrabFile(FManager, Path("empty.grab"));
    EXPECT_EQ(ReadBytes(Path("empty.grab")), bom);
    EXPECT_TRUE(ReadGrabFileChannelIds(Path("empty.grab")).isEmpty());
    // A missing file reads as an empty id set rather than an error.
    EXPECT_TRUE(ReadGrabFileChannelIds(Path("missing.grab")).isEmpty());
}

TEST_F(GrabFileTest, HandWrittenFormsReadTheSame)
{
    const QSet<std::int64_t> expected{562954320948981, -880795518567169};
    // Section names match in any letter case, and the byte order mark is optional. Lines may end
    // with LF, with CR or with nothing, spaces around keys are trimmed, and ";" starts a comment.
    // $2000104532EF5 and 0x2000104532ef5 are 562954320948981 in hex.
    const char* const files[] = {
        "\xEF\xBB\xBF[Channels]\r\n562954320948981=a\\b\\c\r\n-880795518567169=d\r\n\r\n",
        "[Channels]\n562954320948981=a\n-880795518567169=d\n",                       // no mark, LF
        "; made by hand\n[channels]\n  562954320948981  =  a  \n;1=x\n-880795518567169 =d",
        "[Other]\n1=x\n[Channels]\n999=x\n[CHANNELS]\n562954320948981=a\n-880795518567169=d\n", // last wins
        "[Channels]\r$2000104532EF5=a\r-880795518567169=d\r",                        // hex key, CR ends
        "[Channels]\n0x2000104532ef5=a\n562954320948981=again\n-880795518567169=d\n", // equal ids once
    };
    for (const char* file : files)
        EXPECT_EQ(ReadBack(file), expected) << file;
    // Ids outside a Channels section are not read.
    EXPECT_TRUE(ReadBack("[Other]\n562954320948981=a\n").isEmpty());
}

// The grab reads one entry per channel: keys compare as the numbers they spell, with the place and
// text of the first line and the value of the last; a key that is no number stays an entry of its own.
TEST_F(GrabFileTest, ARepeatedKeyIsOneEntry)
{
    TMemIniFile grabFile;
    // Keys 0xA, 0Xa, $a and 10 all spell ten, and 2, +2 and 02 all spell two. ab and AB are no
    // numbers but still fold together as one text key.
    grabFile.SetText("[Channels]\n0xA=first\n2=two\n0Xa=again\n+2=plus two\n$a=dollar\n02=last two\n3=three\n"
                     "ab=bad\nAB=bad again\n10=ten\n");
    const QList<TGrabEntry> entries = GrabEntries(grabFile);
    QList<std::pair<QString, QString>> read;
    for (const TGrabEntry& entry : entries)
        read.append({entry.Key, entry.Value});
    EXPECT_EQ(read, (QList<std::pair<QString, QString>>{
                        {"0xA", "ten"}, {"2", "last two"}, {"3", "three"}, {"ab", "bad again"}}));
}

TEST_F(GrabFileTest, BadKeyFailsTheWholeOpen)
{
    // GrabEntries keeps a non-number key as it stands, but reading the ids throws EConvertError on
    // one. The cases are letters, an empty key, a line without an equals sign, 2^63, and a number
    // with a space inside.
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"[Channels]\n1=a\nabc=b\n", "''abc'' is not a valid integer value"},
        {"[Channels]\n1=a\n=b\n", "'''' is not a valid integer value"},
        {"[Channels]\n1=a\njust a line\n", "'''' is not a valid integer value"},
        {"[Channels]\n9223372036854775808=a\n", "''9223372036854775808'' is not a valid integer value"},
        {"[Channels]\n12 34=a\n", "''12 34'' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        WriteBytes(Path("bad.grab"), c.file);
        try {
            ReadGrabFileChannelIds(Path("bad.grab"));
            ADD_FAILURE() << c.file;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST_F(GrabFileTest, FailedSaveKeepsTheOldFile)
{
    WriteBytes(Path("t.grab"), "old");
    Tick({562954320948981, 562954315180093});
    {
        // While the limit is in scope the save throws EFCreateError. Afterwards the file still
        // holds "old", so a save that fails leaves the earlier file in place.
        const FileSizeLimit limit(20);
        EXPECT_THROW(SaveGrabFile(FManager, Path("t.grab")), EFCreateError);
    }
    EXPECT_EQ(ReadBytes(Path("t.grab")), "old");
}

} // namespace
