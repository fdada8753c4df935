// The guide view's programmes, read back from the converter's XMLTV text.

#include "epg/XmltvGuide.h"

#include "epg/TimeZone.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray ConvertedSample()
{
    QFile file(QStringLiteral(TVLISTOR_TEST_DATA_DIR "/epg/data/epg-das-erste.xmltv"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(XmltvGuideTest, StampsBecomeLocalTimesAndAnythingElseIsNoTime)
{
    const TTimeZoneScope berlin("Europe/Berlin");
    const struct {
        const char* Stamp;
        const char* Local; // ISO, empty: no time
    } cases[] = {
        {"20131027013000 +0200", "2013-10-27T01:30:00"},
        // The hour the clocks go back, once in summer time and once in winter time.
        {"20131027023000 +0200", "2013-10-27T02:30:00"},
        {"20131027013000 +0000", "2013-10-27T02:30:00"},
        {"20131027040000 +0100", "2013-10-27T04:00:00"},
        {"201310270400 -0130", "2013-10-27T06:30:00"},
        {"20131027040000", "2013-10-27T05:00:00"},
        {"20130230120000 +0100", ""},
        {"2013102704000 +0100", ""},
        {"20131027040000 0100", ""},
        {"20131027040000 +01", ""},
        {"2013102704000x +0100", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const QDateTime time = XmltvTime(c.Stamp);
        EXPECT_EQ(time.isValid() ? time.toString(Qt::ISODate) : QString(), QString::fromLatin1(c.Local)) << c.Stamp;
    }
}

TEST(XmltvGuideTest, ReadsTitleCategoryAndTheFirstLineOfTheDescription)
{
    const TTimeZoneScope berlin("Europe/Berlin");
    std::vector<TGuideProgramme> programmes;
    ReadGuideProgrammes(ConvertedSample(), programmes);
    ASSERT_EQ(programmes.size(), 4u);
    EXPECT_EQ(programmes[0].Start.toString(Qt::ISODate), "2013-10-27T01:30:00");
    EXPECT_EQ(programmes[0].Stop.toString(Qt::ISODate), "2013-10-27T02:30:00");
    EXPECT_EQ(programmes[0].Title, "Tagesschau");
    // References decoded, the second line left out.
    EXPECT_EQ(programmes[0].Description, "Themen u.a.: Börse, Fußball-Bundesliga <live>");
    EXPECT_EQ(programmes[0].Category, "News/Current affairs");
    // The first of two titles; no category.
    EXPECT_EQ(programmes[1].Title, "Tatort");
    EXPECT_EQ(programmes[1].Category, "");
    EXPECT_EQ(programmes[1].StopStamp, "20131027040000 +0100");
    // The converter's title for a programme the server sent without one.
    EXPECT_EQ(programmes[3].Title, "(no title)");
    EXPECT_EQ(programmes[3].Description, "");
}

TEST(XmltvGuideTest, NoProgrammesGiveAnEmptyGuide)
{
    for (const QByteArrayView elements : {QByteArrayView(""), QByteArrayView("\r\n")}) {
        std::vector<TGuideProgramme> programmes;
        ReadGuideProgrammes(elements, programmes);
        EXPECT_TRUE(programmes.empty());
    }
}

} // namespace
