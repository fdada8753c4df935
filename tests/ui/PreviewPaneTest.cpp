/*
 * Tests the preview pane against simulated servers. Each test points the fixture's connection at a
 * server, asks the pane for a channel's info, EPG or EPG status, and waits until the pane is no
 * longer busy. Failed requests arrive through the RequestFailed signal, and the fixture collects
 * their exception messages in FFailures. The tests check that markup in a reply is shown as text
 * and fetches nothing. They also check that a failed request keeps the earlier text and removes
 * the busy cursor, and that a status replaces the text.
 */
#include "base/Exceptions.h"
#include "base/MemIniFile.h"
#include "base/ProgramFolder.h"
#include "channels/Channel.h"
#include "server/HttpGet.h"
#include "server/RequestNumber.h"
#include "ui/PreviewPane.h"

#include "QtPrinters.h"
#include "UiTestSupport.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QTest>

namespace {

// The fixture uses a temporary directory, one fixed channel, and a pane built on genre names read
// from the program folder.
class PreviewPaneTest : public TempDirTest {
protected:
    PreviewPaneTest()
    {
        // EPGRequestChannelNumber derives the request channel number for a given EPG kind from
        // this ID.
        FChannel.rEPGChannelID.ID = 562954315180093;
        FChannel.Name = QStringLiteral("Das Erste HD");
        FChannel.Root = QStringLiteral("Astra 19.2°E");
        FChannel.Category = QStringLiteral("ARD");
    }

    // Shows as asked and waits for the reply; the messages of failed requests are kept.
    void Show(const TPreviewChoice& choice)
    {
        FPane.ShowChannel(&FChannel, choice, FConnection);
        Settled();
    }
    // Polls Busy while events are processed, for up to 60000 ms; a pane that stays busy fails the
    // test instead of hanging it.
    void Settled() { EXPECT_TRUE(QTest::qWaitFor([this] { return !FPane.Busy(); }, 60000)); }

    const TMemIniFile FGenres{ProgramFolder() + QStringLiteral("EnglishGenres.lng")};
    const THttpOptions FHttp;
    TPreviewPane FPane{FGenres, FHttp};
    TDVBVChannel FChannel;
    TConnection FConnection;
    QStringList FFailures;
    // Declared after FPane and FFailures, so both exist when the connection is made; each
    // exception is stored as its message.
    const QMetaObject::Connection FFailed = QObject::connect(
        &FPane, &TPreviewPane::RequestFailed, [this](const std::exception& e) { FFailures.append(ExceptionMessage(e)); });
};

// Markup in a reply is shown as written and fetches nothing, not even from the server that sent it.
TEST_F(PreviewPaneTest, MarkupInAReplyIsShownAsWritten)
{
    // The image address points at this second server, and its empty request list at the end shows
    // the image was never fetched.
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
    // This server serves the files written to the data directory above.
    const TSimServer server({"--data", Path("data")});
    FConnection = server.Connection();
    FPane.show();

    Show({TPreviewView::ServerEpg, TPreviewRange::All, deDVB});
    // Repainting and processing events give any image load a chance to start before the check.
    FPane.repaint();
    QApplication::processEvents();
    // Elements of the reply appear as plain text, and the escaped title markup stays escaped
    // instead of turning into italics.
    EXPECT_EQ(FPane.toPlainText(), "<epg Ver=\"1\">\n  <b>\n  </b>\n  <img src=\"" + image + "\">\n  </img>\n"
                                   "  <programme start=\"20131027013000\" stop=\"20131027023000\" channel=\"1\">\n"
                                   "    <titles>\n      <title>&lt;i&gt;Tatort&lt;/i&gt;</title>\n    </titles>\n"
                                   "  </programme>\n");
    EXPECT_TRUE(elsewhere.RequestLines().isEmpty());
}

TEST_F(PreviewPaneTest, FailedRequestKeepsTheText)
{
    const TSimServer server({"--fault", "api/epg.html=status:404"});
    FConnection = server.Connection();
    // Channel info needs no request, so it sets the text that the failing requests below must
    // leave in place.
    Show({TPreviewView::ChannelInfo, TPreviewRange::FromNow, deDVB});
    // toPlainText separates lines with \n, so the CRLF line ends in AllInfo are converted before
    // comparing.
    const QString info = QString(FChannel.AllInfo()).replace("\r\n", "\n");
    EXPECT_EQ(FPane.toPlainText(), info);
    for (const TPreviewView view : {TPreviewView::ServerEpg, TPreviewView::XmltvEpg})
        Show({view, TPreviewRange::FromNow, deMHW});
    EXPECT_EQ(FFailures, QStringList(2, "Get Error: 404 failed. GetLastError = 0"));
    EXPECT_EQ(FPane.toPlainText(), info);
    // The busy cursor goes with the failed request.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // No channel selected: nothing is asked and the text stays.
    const int requests = static_cast<int>(server.RequestLines().size());
    FPane.ShowChannel(nullptr, {TPreviewView::XmltvEpg, TPreviewRange::FromNow, deMHW}, FConnection);
    FPane.ShowEpgStatus(nullptr, FConnection);
    EXPECT_EQ(FPane.toPlainText(), info);
    EXPECT_EQ(server.RequestLines().size(), requests);
}

TEST_F(PreviewPaneTest, StatusReplacesTheTextAndAnErrorLeavesTheLinesSoFar)
{
    // The fault matches only the request for this channel's MHW number, so that request fails with
    // status 500.
    const QString mhw = QString::number(EPGRequestChannelNumber(FChannel.rEPGChannelID.ID, deMHW));
    const TSimServer server({"--fault", "api/epg.html?channel=" + mhw + "=status:500"});
    FConnection = server.Connection();
    // The status output must replace this text.
    FPane.SetText("before");
    FPane.ShowEpgStatus(&FChannel, FConnection);
    Settled();
    EXPECT_EQ(FFailures, QStringList{"Get Error: 500 failed. GetLastError = 0"});
    const QStringList lines = FPane.toPlainText().split(u'\n');
    // The last of the nine pieces is empty because the text ends with a newline.
    ASSERT_EQ(lines.size(), 9);
    // The sample programmes lie in 2013: all of them have ended.
    EXPECT_EQ(lines.first(), "EPG STATUS for Das Erste HD");
    // Only the title and the last five lines are compared; the lines written before the 500
    // failure stay in the text.
    EXPECT_EQ(lines.mid(4), (QStringList{"", "Extern", "EPG Items from Time (Now) and forward: 0", "Outdated EPG Items: 4", ""}));
}

} // namespace
