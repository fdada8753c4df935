// The window face's start against the stand-in server: the version probe, the channel list, the
// settings asked for when the server does not answer, and the category window open at the last
// exit.

#include "app/WindowStartup.h"
#include "base/MemIniFile.h"
#include "base/Version.h"
#include "server/HttpGet.h"
#include "ui/CheckCategories.h"
#include "ui/GrabFileDocument.h"
#include "ui/MainWindow.h"
#include "ui/Options.h"

#include "ui/UiTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Runs the main window's start against a local simulated server and checks what it leaves: the
// requests in order, the rows of the channel tree, the caption, and the errors and infos gathered
// in FPrompts. The fixture builds the document, window and startup from its own members. Begin
// points the connection at the server, shows the window and starts. Each test then waits on the
// Finished or Cancelled signal, or on a visible effect, before it checks anything.
const QString versionRequest = QStringLiteral("GET /api/version.html HTTP/1.1");
const QString channelListRequest = QStringLiteral("GET /api/getchannelsxml.html?tuner=1 HTTP/1.1");

class WindowStartupTest : public ::testing::Test {
protected:
    // The window shown and its start begun against a server.
    void Begin(const TSimServer& server)
    {
        // Set before Start, so the version probe and every later request go to this server.
        FSettings.Connection = server.Connection();
        FWindow.show();
        FStartup.Start();
    }
    // The count is checked first because the signal may already have fired, and wait() only sees a
    // new emission.
    bool Finished() { return FFinished.count() > 0 || FFinished.wait(60000); }

    // Members are built in the order they are declared: each one the window and startup take must
    // come above them, and the spy must come after FStartup.
    TScriptedPrompts FPrompts;
    const TMemIniFile FGenres;
    TSettings FSettings;
    TWindowPlaces FPlaces;
    const TProgramPlaces FProgramPlaces = ResolveProgramPlaces({});
    THttpOptions FHttp;
    TGrabFileDocument FDocument;
    TfrmMain FWindow{FDocument, FGenres, FSettings, FPlaces, FProgramPlaces, FHttp};
    TWindowStartup FStartup{FWindow, FSettings.Connection, FPlaces};
    QSignalSpy FFinished{&FStartup, &TWindowStartup::Finished};
};

TEST_F(WindowStartupTest, AnAnsweringServerGivesTheListAndTheCaption)
{
    // The ten-channel data set gives two roots in the tree.
    const TSimServer server({QStringLiteral("--data"), TenChannelsFolder()});
    EXPECT_EQ(FWindow.windowTitle(), InitialMainCaption());
    Begin(server);
    ASSERT_TRUE(Finished());
    EXPECT_EQ(FDocument.TreeModel().rowCount(), 2);
    EXPECT_EQ(FWindow.windowTitle(), QStringLiteral("DVBViewer Media Service XMLTV EPG grabber - %1 (Ctrl+F12)").arg(ProgramVersion));
    // A good start asks for exactly these three, in this order: the version probe, the favourites
    // file, then the channel list.
    EXPECT_EQ(server.RequestLines(), (QStringList{versionRequest, QStringLiteral("GET /api/getconfigfile.html?file=favourites.xml HTTP/1.1"),
                                                  channelListRequest}));
    EXPECT_TRUE(FPrompts.Errors.isEmpty());
}

TEST_F(WindowStartupTest, ABrokenChannelListLeavesTheTreeEmptyAndIsShown)
{
    // Only the channel list is answered with malformed XML; the probe and the favourites still
    // succeed.
    const TSimServer broken({QStringLiteral("--data"), TenChannelsFolder(), QStringLiteral("--fault"),
                             QStringLiteral("api/getchannelsxml.html=malformed")});
    Begin(broken);
    ASSERT_TRUE(Finished());
    ASSERT_EQ(FPrompts.Errors.size(), 1);
    EXPECT_TRUE(FPrompts.Errors[0].startsWith(QStringLiteral("XML Error:"))) << FPrompts.Errors[0].toStdString();
    EXPECT_TRUE(FPrompts.Errors[0].endsWith(u'.'));
    EXPECT_EQ(FDocument.TreeModel().rowCount(), 0);
    EXPECT_TRUE(FDocument.ChannelManager().Roots().empty());
    // The caption is built with an empty version, since the list that would carry one failed.
    EXPECT_EQ(FWindow.windowTitle(), MainCaption(QString()));
}

TEST_F(WindowStartupTest, WithoutAnAnswerToTheProbeTheOptionsComeFirstAndCancelEndsTheProgram)
{
    const TSimServer silent({QStringLiteral("--data"), TenChannelsFolder(), QStringLiteral("--fault"),
                             QStringLiteral("api/version.html=status:503")});
    QSignalSpy cancelled(&FStartup, &TWindowStartup::Cancelled);
    QString reason;
    // The callback gets the options dialog once it is up and records the reason shown before it
    // presses Cancel.
    WhenModal<TfrmOptions>([&reason](TfrmOptions& options) {
        reason = options.lblReason->isVisible() ? options.lblReason->text() : QString();
        options.btnCancel->click();
    });
    Begin(silent);
    ASSERT_TRUE(cancelled.wait(60000));
    // The dialog says why it came: the server, without the password, and what went wrong.
    EXPECT_EQ(reason, "Could not reach the media server at http://127.0.0.1:" + QString::number(silent.Port())
                          + "/: status 503. Correct the settings below, then press Test Connection.");
    EXPECT_EQ(FDocument.TreeModel().rowCount(), 0);
    // Cancelling keeps the connection the start began with.
    EXPECT_EQ(FSettings.Connection, silent.Connection());
    EXPECT_FALSE(silent.RequestLines().contains(channelListRequest));
}

// The window asks as the run's options say: through a proxy that is down, an answering server
// stays out of reach, and so does the test of the settings dialog.
TEST_F(WindowStartupTest, TheWindowsRequestsTakeTheRunsOptions)
{
    const TSimServer server({QStringLiteral("--data"), TenChannelsFolder()});
    {
        const TSimServer gone;
        FHttp.Proxy = QStringLiteral("127.0.0.1:%1").arg(gone.Port());
    }
    QSignalSpy cancelled(&FStartup, &TWindowStartup::Cancelled);
    QString reason;
    WhenModal<TfrmOptions>([this, &reason](TfrmOptions& options) {
        reason = options.lblReason->text();
        options.btnTestConnection->click();
        // Cancel only once the failed connection test has put its error into the prompts.
        WhenReady([this] { return !FPrompts.Errors.isEmpty(); }, [&options] { options.btnCancel->click(); });
    });
    Begin(server);
    ASSERT_TRUE(cancelled.wait(60000));
    EXPECT_TRUE(reason.contains(QStringLiteral("http://127.0.0.1:%1/").arg(server.Port()))) << reason.toStdString();
    // Exactly one error, from the dialog's test; the start's own probe failure goes into the
    // dialog's reason instead.
    EXPECT_EQ(FPrompts.Errors.size(), 1) << FPrompts.Errors.join(u'\n').toStdString();
    // Nothing reached the answering server: every request went to the dead proxy.
    EXPECT_EQ(server.RequestLines(), QStringList());
}

TEST_F(WindowStartupTest, TestedOptionsConfirmedWithOkLoadTheList)
{
    const TSimServer server({QStringLiteral("--data"), TenChannelsFolder()});
    // The start begins against the silent server, so the dialog appears, and the port is switched
    // to the good server inside it.
    const TSimServer silent({QStringLiteral("--fault"), QStringLiteral("api/version.html=status:503")});
    const QString goodPort = QString::number(server.Port());
    WhenModal<TfrmOptions>([goodPort](TfrmOptions& options) {
        options.edtPort->setText(goodPort);
        options.btnTestConnection->click();
        // OK once the test has answered.
        WhenReady([&options] { return options.btnOK->isEnabled(); }, [&options] { options.btnOK->click(); });
    });
    Begin(silent);
    ASSERT_TRUE(Finished());
    // OK after a good test keeps the new connection, and the list then loads from it.
    EXPECT_EQ(FSettings.Connection, server.Connection());
    EXPECT_EQ(FDocument.TreeModel().rowCount(), 2);
    EXPECT_EQ(FPrompts.Infos, QStringList{QStringLiteral("Succes!\r\nDVBViewer Media Server 2.1.6.0")});
}

TEST_F(WindowStartupTest, TheCategoryWindowOpenAtTheLastExitOpensAgainAfterTheList)
{
    // As the settings file says before the window is shown.
    FPlaces.CheckCategoriesVisible = true;
    const TSimServer server({QStringLiteral("--data"), TenChannelsFolder()});
    // Looked up before Begin, so the test holds the window the main window will show.
    auto& categories = Named<TfrmCheckCategories>(FWindow, "frmCheckCategories");
    Begin(server);
    ASSERT_TRUE(QTest::qWaitFor([&categories] { return categories.isVisible(); }, 60000));
    // Filled when shown, so the list was there first.
    EXPECT_EQ(Named<QComboBox>(categories, "cboRoot").count(), 2);
    // Ending the program hides it without closing it, so it opens again next time.
    FWindow.hide();
    // The window is hidden before the category window, and the flag must survive both.
    categories.hide();
    EXPECT_TRUE(FPlaces.CheckCategoriesVisible);
}

TEST_F(WindowStartupTest, TheWindowRunsWhileTheListIsOnItsWay)
{
    // The channel list is held back for a minute, so its reply stays pending for the whole test.
    const TSimServer slow({QStringLiteral("--data"), TenChannelsFolder(), QStringLiteral("--fault"),
                           QStringLiteral("api/getchannelsxml.html=delay:60000")});
    Begin(slow);
    ASSERT_TRUE(QTest::qWaitFor([&slow] { return slow.RequestLines().contains(channelListRequest); }, 60000));
    bool turned = false;
    // A zero-delay timer fires only while the event loop turns, so it proves the window is not
    // blocked by the pending request.
    QTimer::singleShot(0, &FWindow, [&turned] { turned = true; });
    EXPECT_TRUE(QTest::qWaitFor([&turned] { return turned; }));
    EXPECT_EQ(FFinished.count(), 0);
    EXPECT_EQ(FDocument.TreeModel().rowCount(), 0);
}

} // namespace
