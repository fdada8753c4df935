#include "base/Globals.h"
#include "base/MemIniFile.h"
#include "channels/Channel.h"
#include "ui/PreviewPane.h"

#include "QtPrinters.h"
#include "UiTestSupport.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDir>

namespace {

class PreviewPaneTest : public TempDirTest {
protected:
    PreviewPaneTest()
    {
        FChannel.rEPGChannelID.ID = 562954315180093;
        FChannel.Name = QStringLiteral("Das Erste HD");
        FChannel.Root = QStringLiteral("Astra 19.2°E");
        FChannel.Category = QStringLiteral("ARD");
    }

    const TMemIniFile FGenres{ProgramFolder() + QStringLiteral("EnglishGenres.lng")};
    TPreviewPane FPane{FGenres};
    TDVBVChannel FChannel;
};

// Markup in a reply is shown as written and fetches nothing, not even from the server that sent it.
TEST_F(PreviewPaneTest, MarkupInAReplyIsShownAsWritten)
{
    const TSimServer elsewhere;
    const QString image = elsewhere.BaseURL() + "probe.png";
    QDir().mkpath(Path("data"));
    WriteBytes(Path("data/epg.map"), "*=epg-markup.xml\n");
    WriteBytes(Path("data/epg-markup.xml"),
               "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<epg Ver=\"1\">\r\n"
               " <b>bold</b>\r\n <img src=\"" + image.toUtf8() + "\"/>\r\n"
               " <programme start=\"20131027013000\" stop=\"20131027023000\" channel=\"1\">\r\n"
               "  <titles><title lng=\"DEU\">&lt;i&gt;Tatort&lt;/i&gt;</title></titles>\r\n"
               " </programme>\r\n</epg>\r\n");
    const TSimServer server({"--data", Path("data")});
    FPane.show();

    FPane.ShowChannel(&FChannel, {TPreviewView::ServerEpg, TPreviewRange::All, deDVB}, server.Connection());
    FPane.repaint();
    QApplication::processEvents();
    EXPECT_EQ(FPane.toPlainText(), "<epg Ver=\"1\">\n  <b>\n  </b>\n  <img src=\"" + image + "\">\n  </img>\n"
                                   "  <programme start=\"20131027013000\" stop=\"20131027023000\" channel=\"1\">\n"
                                   "    <titles>\n      <title>&lt;i&gt;Tatort&lt;/i&gt;</title>\n    </titles>\n"
                                   "  </programme>\n");
    EXPECT_TRUE(elsewhere.RequestLines().isEmpty());
}

TEST_F(PreviewPaneTest, FailedRequestKeepsTheText)
{
    const TSimServer server({"--fault", "api/epg.html=status:404"});
    FPane.ShowChannel(&FChannel, {TPreviewView::ChannelInfo, TPreviewRange::FromNow, deDVB}, server.Connection());
    const QString info = QString(FChannel.AllInfo()).replace("\r\n", "\n");
    EXPECT_EQ(FPane.toPlainText(), info);
    for (const TPreviewView view : {TPreviewView::ServerEpg, TPreviewView::XmltvEpg})
        EXPECT_ANY_THROW(FPane.ShowChannel(&FChannel, {view, TPreviewRange::FromNow, deMHW}, server.Connection()));
    EXPECT_EQ(FPane.toPlainText(), info);
    // The busy cursor goes with the failed request.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // No channel selected: nothing is asked and the text stays.
    const int requests = static_cast<int>(server.RequestLines().size());
    FPane.ShowChannel(nullptr, {TPreviewView::XmltvEpg, TPreviewRange::FromNow, deMHW}, server.Connection());
    FPane.ShowEpgStatus(nullptr, server.Connection());
    EXPECT_EQ(FPane.toPlainText(), info);
    EXPECT_EQ(server.RequestLines().size(), requests);
}

TEST_F(PreviewPaneTest, StatusReplacesTheTextAndAnErrorLeavesTheLinesSoFar)
{
    const QString mhw = QString::number(EPGRequestChannelNumber(FChannel.rEPGChannelID.ID, deMHW));
    const TSimServer server({"--fault", "api/epg.html?channel=" + mhw + "=status:500"});
    FPane.SetText("before");
    EXPECT_ANY_THROW(FPane.ShowEpgStatus(&FChannel, server.Connection()));
    const QStringList lines = FPane.toPlainText().split(u'\n');
    ASSERT_EQ(lines.size(), 9);
    // The sample programmes lie in 2013: all of them have ended.
    EXPECT_EQ(lines.first(), "EPG STATUS for Das Erste HD");
    EXPECT_EQ(lines.mid(4), (QStringList{"", "Extern", "EPG Items from Time (Now) and forward: 0", "Outdated EPG Items: 4", ""}));
}

} // namespace
