// The window face's start-up inside this process: settings read before the window shows, the
// options asked for when the server does not answer, settings written when the run ends.

#include "app/InteractiveRun.h"
#include "base/MemIniFile.h"
#include "base/Settings.h"
#include "server/HttpGet.h"
#include "ui/ErrorBox.h"
#include "ui/GrabFileDocument.h"
#include "ui/MainWindow.h"
#include "ui/Options.h"
#include "ui/TaskDialog.h"

#include "support/TempDir.h"
#include "ui/UiTestSupport.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

// Each test has a settings file of its own: this binary's places with the settings file moved.
class InteractiveRunTest : public TempDirTest {
protected:
    // The settings path moves into the test's own temporary folder, so each test starts with no
    // settings file unless it writes one.
    InteractiveRunTest() { FPlaces.SettingsFile = Path(QStringLiteral("tvlistor.ini")); }

    // Callers pass "Key=value\r\n" lines; they follow a fixed "[Globals]" section header written
    // here.
    void WriteSettings(const QByteArray& lines) const
    {
        WriteBytes(FPlaces.SettingsFile, QByteArray("\xEF\xBB\xBF[Globals]\r\n") + lines);
    }
    QString Setting(const QString& key) const
    {
        // "(none)" marks an absent key, so a test can tell a missing setting from an empty one.
        return TMemIniFile(FPlaces.SettingsFile, TIniEncoding::UTF8).ReadString(QStringLiteral("Globals"), key, QStringLiteral("(none)"));
    }
    static QByteArray ServerSettings(const TSimServer& server)
    {
        // Points the connection at the simulated server on the loopback address, with an empty
        // user name.
        return "UserName=\r\nIP=127.0.0.1\r\nPort=" + QByteArray::number(server.Port()) + "\r\n";
    }

    // nullptr until the main window exists, which is why every ready check tests it before using
    // it.
    static TfrmMain* MainWindow()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<TfrmMain*>(window))
                return main;
        return nullptr;
    }

    // The tests read the messages a run reported from Errors and Infos, and fill FileNames before
    // a grab that writes to a file.
    TScriptedPrompts FPrompts;
    // Resolved with no arguments; the constructor then replaces only the settings file.
    TProgramPlaces FPlaces = ResolveProgramPlaces({});
    const THttpOptions FHttp;
};

TEST_F(InteractiveRunTest, AnUnreadableSettingsFileIsShownAndTheRunEndsWithoutWritingIt)
{
    const TSimServer server;
    // The Port line precedes the UserName value the reader must reject, and the test later checks
    // the file's bytes are left exactly as written.
    const QByteArray broken = "\xEF\xBB\xBF[Globals]\r\nPort=" + QByteArray::number(server.Port()) + "\r\nUserName=\xFF\xFE\r\n";
    TempDirTest::WriteBytes(FPlaces.SettingsFile, broken);
    EXPECT_EQ(RunWindows(FPlaces, FHttp), 0);
    ASSERT_EQ(FPrompts.Errors.size(), 1);
    // Only the prefix is fixed by this test; the rest of the message is not checked.
    EXPECT_TRUE(FPrompts.Errors[0].startsWith(QStringLiteral("ERROR: MESSAGE:  "))) << FPrompts.Errors[0].toStdString();
    EXPECT_EQ(TempDirTest::ReadBytes(FPlaces.SettingsFile), broken);
    // The window was never shown, so it never asked the server anything.
    EXPECT_TRUE(server.RequestLines().isEmpty());
}

TEST_F(InteractiveRunTest, CancellingTheOptionsAskedForAtStartEndsTheRunWithTheConnectionUnchanged)
{
    // The version request fails with status 503, so the server does not answer and the options
    // dialog comes up at start.
    const TSimServer silent({QStringLiteral("--fault"), QStringLiteral("api/version.html=status:503")});
    WriteSettings(ServerSettings(silent) + "Password=secret\r\n");
    WhenModal<TfrmOptions>([](TfrmOptions& options) {
        // The port is changed before cancelling, so a written "1" would show the cancel was not
        // honoured.
        options.edtPort->setText(QStringLiteral("1"));
        options.btnCancel->click();
    });
    EXPECT_EQ(RunWindows(FPlaces, FHttp), 0);
    EXPECT_EQ(Setting(QStringLiteral("Port")), QString::number(silent.Port()));
    EXPECT_EQ(Setting(QStringLiteral("Password")), QStringLiteral("secret"));
    // The run still writes its settings on this path: a width key appears that the file did not
    // hold.
    EXPECT_EQ(Setting(QStringLiteral("frmMainClientWidth")), QStringLiteral("720"));
    // No channel list was asked for, so the cancelled run never went on to load channels.
    EXPECT_FALSE(silent.RequestLines().contains(QStringLiteral("GET /api/getchannelsxml.html?tuner=1 HTTP/1.1")));
    EXPECT_TRUE(FPrompts.Errors.isEmpty());
}

TEST_F(InteractiveRunTest, ARunThatEndsNormallyWritesTheGeometryTheWindowHadLast)
{
    const TSimServer server;
    WriteSettings(ServerSettings(server) + "frmMainLeft=20\r\nfrmMainTop=30\r\nfrmMainClientWidth=600\r\n"
                  "frmMainClientHeight=400\r\ntvChannelsWidth=200\r\nMine=kept\r\n");
    // Waits until the channel tree has rows, so the window has finished loading before it is moved
    // and closed.
    WhenReady([] { return MainWindow() && MainWindow()->Document().TreeModel().rowCount() > 0; },
              [] {
                  TfrmMain* window = MainWindow();
                  // The saved client width and height, 600 by 400, are applied to the window.
                  EXPECT_EQ(window->size(), QSize(600, 400));
                  window->move(50, 60);
                  window->resize(650, 450);
                  window->close();
              });
    EXPECT_EQ(RunWindows(FPlaces, FHttp), 0);
    EXPECT_EQ(Setting(QStringLiteral("frmMainLeft")), QStringLiteral("50"));
    EXPECT_EQ(Setting(QStringLiteral("frmMainTop")), QStringLiteral("60"));
    EXPECT_EQ(Setting(QStringLiteral("frmMainClientWidth")), QStringLiteral("650"));
    EXPECT_EQ(Setting(QStringLiteral("frmMainClientHeight")), QStringLiteral("450"));
    // Keys the window does not change, and unknown keys such as Mine, come through the rewrite
    // unchanged.
    EXPECT_EQ(Setting(QStringLiteral("tvChannelsWidth")), QStringLiteral("200"));
    EXPECT_EQ(Setting(QStringLiteral("Port")), QString::number(server.Port()));
    EXPECT_EQ(Setting(QStringLiteral("Mine")), QStringLiteral("kept"));
    EXPECT_TRUE(FPrompts.Errors.isEmpty());
}

// SIGTERM while the unsaved-ticks question is up: the question goes and is not asked again, the
// ticks stay unsaved, and the settings are written as after a normal close.
TEST_F(InteractiveRunTest, SigtermEndsTheWindowAndItsCloseQuestionForGood)
{
    const TSimServer server;
    WriteSettings(ServerSettings(server) + "frmMainLeft=20\r\n");
    // The scripted prompts are turned off so real question boxes appear; the guard restores the
    // previous prompts when the test ends.
    const auto realPrompts = qScopeGuard([previous = SetPrompts(nullptr)] { SetPrompts(previous); });
    // Every question box that comes up: the first one meets SIGTERM; a second one would be the
    // fault, and is answered so that the run still ends.
    int questions = 0;
    QTimer boxes;
    boxes.setInterval(5);
    // Polls every 5 ms; the "seen" property makes each box count once however many ticks it stays
    // up.
    QObject::connect(&boxes, &QTimer::timeout, [&questions] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->property("seen").toBool())
            return;
        box->setProperty("seen", true);
        if (++questions == 1)
            std::raise(SIGTERM);
        else
            box->button(QMessageBox::Yes)->click();
    });
    boxes.start();
    WhenReady([] { return MainWindow() && MainWindow()->Document().TreeModel().rowCount() > 0; },
              [] {
                  TfrmMain* window = MainWindow();
                  TChannelTreeModel& tree = window->Document().TreeModel();
                  // Ticking a node three levels down leaves an unsaved tick, which is what makes
                  // the close ask its question.
                  tree.CheckNode(tree.index(0, 0, tree.index(0, 0, tree.index(0, 0))));
                  window->move(40, 50);
                  window->close();
              });
    EXPECT_EQ(RunWindows(FPlaces, FHttp), 0);
    // Exactly one box came up, so the question was not asked again after SIGTERM.
    EXPECT_EQ(questions, 1);
    // The position set just before closing is written, as after a normal close.
    EXPECT_EQ(Setting(QStringLiteral("frmMainLeft")), QStringLiteral("40"));
}

// SIGQUIT during a test grab ends the grab and the window as SIGTERM does: the half-written guide
// goes, and the settings are written.
TEST_F(InteractiveRunTest, SigquitDuringATestGrabLeavesNoHalfGuide)
{
    // The guide request is held back for a minute, so the grab is still writing when the signal
    // comes.
    const TSimServer server({QStringLiteral("--fault"), QStringLiteral("api/epg.html=delay:60000")});
    WriteSettings(ServerSettings(server));
    FPrompts.FileNames = {Path(QStringLiteral("tg.xml"))};
    WhenModal<TfrmTaskDialog>([this](TfrmTaskDialog&) {
        // Waits up to a minute for the grab's temporary file, so SIGQUIT arrives mid-write.
        EXPECT_TRUE(QTest::qWaitFor([this] { return QFile::exists(Path(QStringLiteral("tg.xml.writing"))); }, 60000));
        std::raise(SIGQUIT);
    });
    WhenReady([] { return MainWindow() && MainWindow()->Document().TreeModel().rowCount() > 0; },
              [] {
                  TfrmMain* window = MainWindow();
                  TChannelTreeModel& tree = window->Document().TreeModel();
                  tree.CheckNode(tree.index(0, 0, tree.index(0, 0, tree.index(0, 0))));
                  window->findChild<QAction*>(QStringLiteral("actTestGrab"))->trigger();
              });
    EXPECT_EQ(RunWindows(FPlaces, FHttp), 0);
    // Neither the temporary file nor the final guide is left behind.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("tg.xml.writing"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("tg.xml"))));
    EXPECT_EQ(Setting(QStringLiteral("Port")), QString::number(server.Port()));
}

TEST_F(InteractiveRunTest, APasswordOthersCanReadIsWarnedAboutOnceAndWrittenBackForItsOwnerAlone)
{
    const TSimServer server;
    WriteSettings(ServerSettings(server) + "Password=secret\r\n");
    // Group and others may read a file holding a password, which is what the warning is about.
    QFile::setPermissions(FPlaces.SettingsFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    WhenReady([] { return MainWindow() && MainWindow()->Document().TreeModel().rowCount() > 0; }, [] { MainWindow()->close(); });
    EXPECT_EQ(RunWindows(FPlaces, FHttp), 0);
    // Infos must hold exactly this one entry, so the warning is shown once and nothing else is
    // reported.
    EXPECT_EQ(FPrompts.Infos, QStringList{"WARNING: " + FPlaces.SettingsFile
                                          + " holds a password and other users can read it: make it readable by its "
                                            "owner alone (chmod 600 " + FPlaces.SettingsFile + ")."});
    // The rewritten file grants read and write to its owner alone; Qt reports the User flags
    // alongside the Owner ones when the current user owns the file.
    EXPECT_EQ(QFile::permissions(FPlaces.SettingsFile), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(Setting(QStringLiteral("Password")), QStringLiteral("secret"));
    EXPECT_TRUE(FPrompts.Errors.isEmpty());
}

} // namespace
