// The window face's start-up inside this process: settings read before the window shows, the
// options asked for when the server does not answer, settings written when the run ends.

#include "app/InteractiveRun.h"
#include "base/MemIniFile.h"
#include "base/Settings.h"
#include "ui/ErrorBox.h"
#include "ui/MainWindow.h"
#include "ui/Options.h"

#include "support/TempDir.h"
#include "ui/UiTestSupport.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Each test owns the settings file beside this binary (ctest runs them one at a time).
class InteractiveRunTest : public ::testing::Test {
protected:
    ~InteractiveRunTest() override { QFile::remove(SettingsFileName()); }

    static void WriteSettings(const QByteArray& lines)
    {
        TempDirTest::WriteBytes(SettingsFileName(), QByteArray("\xEF\xBB\xBF[Globals]\r\n") + lines);
    }
    static QString Setting(const QString& key)
    {
        return TMemIniFile(SettingsFileName(), TIniEncoding::UTF8).ReadString(QStringLiteral("Globals"), key, QStringLiteral("(none)"));
    }
    static QByteArray ServerSettings(const TSimServer& server)
    {
        return "UserName=\r\nIP=127.0.0.1\r\nPort=" + QByteArray::number(server.Port()) + "\r\n";
    }

    static TfrmMain* MainWindow()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<TfrmMain*>(window))
                return main;
        return nullptr;
    }

    TScriptedPrompts FPrompts;
};

TEST_F(InteractiveRunTest, AnUnreadableSettingsFileIsShownAndTheRunEndsWithoutWritingIt)
{
    const TSimServer server;
    const QByteArray broken = "\xEF\xBB\xBF[Globals]\r\nPort=" + QByteArray::number(server.Port()) + "\r\nUserName=\xFF\xFE\r\n";
    TempDirTest::WriteBytes(SettingsFileName(), broken);
    EXPECT_EQ(RunWindows(), 0);
    ASSERT_EQ(FPrompts.Errors.size(), 1);
    EXPECT_TRUE(FPrompts.Errors[0].startsWith(QStringLiteral("ERROR: MESSAGE:  "))) << FPrompts.Errors[0].toStdString();
    EXPECT_EQ(TempDirTest::ReadBytes(SettingsFileName()), broken);
    // The window was never shown, so it never asked the server anything.
    EXPECT_TRUE(server.RequestLines().isEmpty());
}

TEST_F(InteractiveRunTest, CancellingTheOptionsAskedForAtStartEndsTheRunWithTheConnectionUnchanged)
{
    const TSimServer silent({QStringLiteral("--fault"), QStringLiteral("api/version.html=status:503")});
    WriteSettings(ServerSettings(silent) + "Password=secret\r\n");
    WhenModal<TfrmOptions>([](TfrmOptions& options) {
        options.edtPort->setText(QStringLiteral("1"));
        options.btnCancel->click();
    });
    EXPECT_EQ(RunWindows(), 0);
    EXPECT_EQ(Setting(QStringLiteral("Port")), QString::number(silent.Port()));
    EXPECT_EQ(Setting(QStringLiteral("Password")), QStringLiteral("secret"));
    EXPECT_EQ(Setting(QStringLiteral("frmMainClientWidth")), QStringLiteral("720"));
    EXPECT_FALSE(silent.RequestLines().contains(QStringLiteral("GET /api/getchannelsxml.html?tuner=1 HTTP/1.1")));
    EXPECT_TRUE(FPrompts.Errors.isEmpty());
}

TEST_F(InteractiveRunTest, ARunThatEndsNormallyWritesTheGeometryTheWindowHadLast)
{
    const TSimServer server;
    WriteSettings(ServerSettings(server) + "frmMainLeft=20\r\nfrmMainTop=30\r\nfrmMainClientWidth=600\r\n"
                  "frmMainClientHeight=400\r\ntvChannelsWidth=200\r\nMine=kept\r\n");
    WhenReady([] { return MainWindow() && MainWindow()->TreeModel().rowCount() > 0; },
              [] {
                  TfrmMain* window = MainWindow();
                  EXPECT_EQ(window->size(), QSize(600, 400));
                  window->move(50, 60);
                  window->resize(650, 450);
                  window->close();
              });
    EXPECT_EQ(RunWindows(), 0);
    EXPECT_EQ(Setting(QStringLiteral("frmMainLeft")), QStringLiteral("50"));
    EXPECT_EQ(Setting(QStringLiteral("frmMainTop")), QStringLiteral("60"));
    EXPECT_EQ(Setting(QStringLiteral("frmMainClientWidth")), QStringLiteral("650"));
    EXPECT_EQ(Setting(QStringLiteral("frmMainClientHeight")), QStringLiteral("450"));
    EXPECT_EQ(Setting(QStringLiteral("tvChannelsWidth")), QStringLiteral("200"));
    EXPECT_EQ(Setting(QStringLiteral("Port")), QString::number(server.Port()));
    EXPECT_EQ(Setting(QStringLiteral("Mine")), QStringLiteral("kept"));
    EXPECT_TRUE(FPrompts.Errors.isEmpty());
}

} // namespace
