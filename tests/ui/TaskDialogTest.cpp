/*
 * Tests the grab progress dialog. Each test builds a grab job for one channel, or none, against a
 * simulated server, shows the dialog, and waits for GrabEnded. A server that delays its EPG reply
 * by 60000 ms keeps the grab inside its first request, so Cancel, Esc, Enter and close can be
 * tried while it runs. Messages reads the dialog's log with the time stamps removed. The dialog is
 * built on FPlace, and the tests expect it to be shown at that place and to write its position and
 * size back on hiding.
 */
#include "epg/GrabThread.h"
#include "ui/TaskDialog.h"

#include "QtPrinters.h"
#include "UiTestSupport.h"
#include "support/TempDir.h"
#include "support/XmltvValidator.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// The EPG channel ID of the only channel in the fixture's grab list.
const QString dasErste = QStringLiteral("562954315180093");

class TaskDialogTest : public TempDirTest {
protected:
    QPushButton* Button(const char* name) { return FDialog.findChild<QPushButton*>(name); }
    QStringList LogLines() const { return FDialog.LogText().split(u'\n'); }
    // The log lines without their time stamps.
    QStringList Messages() const
    {
        QStringList messages;
        for (const QString& line : LogLines())
            messages.append(line.section(QStringLiteral("   "), 1));
        return messages;
    }

    // Starts a grab into out.xml and shows the dialog, as the main window does.
    void StartGrab()
    {
        // The log is cleared first, so Messages only sees this run.
        FDialog.ClearLog();
        FDialog.TestGrab(Job(FChannels, Path("out.xml")));
        FDialog.show();
    }

    bool WaitForEnd()
    {
        QSignalSpy ended(&FDialog, &TfrmTaskDialog::GrabEnded);
        // The spy is made before Running is checked, so a GrabEnded sent after the check is still
        // caught, and a grab that has already ended returns at once.
        return !FDialog.Running() || ended.wait(60000);
    }

    // Waits until the grab asks for its first channel's programmes.
    bool WaitForFirstRequest()
    {
        // The "GRAB LOG:" line marks the point where the first request is made; the wait lasts up
        // to 30000 ms.
        return QTest::qWaitFor([this] { return FDialog.LogText().contains("GRAB LOG:"); }, 30000);
    }

    TGrabJob Job(const QList<TGrabEntry>& channels, const QString& destination) const
    {
        // All fields are set, in declaration order; the HTTP options and genres are left empty.
        return {.Channels = channels, .Destination = destination, .Kind = deDVB, .Connection = FConnection, .Http = {}, .Genres = {}};
    }

    const QList<TGrabEntry> FChannels{{dasErste, QStringLiteral("Das Erste HD\\ARD\\Astra 19.2°E")}};
    TConnection FConnection;
    // The third value is the height and the fourth the width: {150, 100, 310, 616} gives position
    // (150, 100) and size 616 by 310.
    TWindowPlace FPlace{200, 100, 310, 616};
    TfrmTaskDialog FDialog{FPlace};
};

TEST_F(TaskDialogTest, SuccessfulGrabEndsWithOkAndAFullBar)
{
    const TSimServer server({"--today", "--data", TVLISTOR_TEST_DATA_DIR "/app/data/xmltv-valid"});
    FConnection = server.Connection();
    StartGrab();
    EXPECT_EQ(Button("btnCancelOK")->text(), "&Cancel");
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(Messages().last(), "Success!");
    EXPECT_EQ(Button("btnCancelOK")->text(), "&OK");
    const auto* bar = FDialog.findChild<QProgressBar*>("pbGrab");
    // The job holds one channel, so the bar's maximum and final value are both 1.
    EXPECT_EQ(bar->maximum(), 1);
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(bar->text(), "1 of 1 channels");

    // Validation needs the external tool; if it is missing, the test fails with a note instead of
    // passing quietly.
    if (const auto validation = ValidateXmltvFile(Path("out.xml")))
        EXPECT_EQ(validation->ExitCode, 0) << validation->Report.toStdString();
    else
        ADD_FAILURE() << "tv_validate_file is not installed (Debian package xmltv-util)";

    // "C&opy" puts the whole log on the clipboard.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(Button("btnCopy"), Qt::LeftButton);
    // The clipboard holds exactly the log text.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), FDialog.LogText());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith("   Success!"));

    // Once the run is over the same button closes the dialog.
    QTest::mouseClick(Button("btnCancelOK"), Qt::LeftButton);
    EXPECT_FALSE(FDialog.isVisible());
    // Once the run has ended, the button accepts the dialog and hides it.
    EXPECT_EQ(FDialog.result(), QDialog::Accepted);
}

TEST_F(TaskDialogTest, CancelStopsAfterTheCurrentChannelAndASecondCancelChangesNothing)
{
    const TSimServer server({"--fault", "api/epg.html=delay:60000"});
    FConnection = server.Connection();
    // An earlier output file that the cancelled grab must leave unchanged.
    WriteBytes(Path("out.xml"), "old");
    StartGrab();
    ASSERT_TRUE(WaitForFirstRequest());

    // Enter cancels nothing; the button does.
    QTest::keyClick(&FDialog, Qt::Key_Return);
    // Enter has no effect while the grab runs.
    EXPECT_TRUE(FDialog.Running());
    QTest::mouseClick(Button("btnCancelOK"), Qt::LeftButton);
    // After the first click the dialog stays open and the button still reads Cancel, because the
    // grab has not ended yet.
    EXPECT_TRUE(FDialog.isVisible());
    EXPECT_EQ(Button("btnCancelOK")->text(), "&Cancel");
    // A second click while the grab stops; the single "Aborted by user" below shows it added
    // nothing.
    QTest::mouseClick(Button("btnCancelOK"), Qt::LeftButton);
    EXPECT_TRUE(FDialog.isVisible());
    ASSERT_TRUE(WaitForEnd());

    const QStringList messages = Messages();
    // The abort deletes the .writing temporary file, and only then logs the abort.
    EXPECT_EQ(messages.mid(messages.size() - 2), (QStringList{Path("out.xml.writing") + " deleted", "Aborted by user"}));
    EXPECT_EQ(messages.count("Aborted by user"), 1);
    EXPECT_EQ(Button("btnCancelOK")->text(), "&OK");
    EXPECT_TRUE(FDialog.isVisible());
    EXPECT_EQ(ReadBytes(Path("out.xml")), "old");
    // Once the grab is over Enter closes the dialog.
    QTest::keyClick(&FDialog, Qt::Key_Return);
    EXPECT_FALSE(FDialog.isVisible());
    EXPECT_EQ(FDialog.findChild<QProgressBar*>("pbGrab")->value(), 0);
}

TEST_F(TaskDialogTest, EscCancelsARunningGrabAsTheButtonDoesAndThenCloses)
{
    const TSimServer server({"--fault", "api/epg.html=delay:60000"});
    FConnection = server.Connection();
    StartGrab();
    ASSERT_TRUE(WaitForFirstRequest());

    // Esc while the grab runs acts as Cancel: the dialog stays open.
    QTest::keyClick(&FDialog, Qt::Key_Escape);
    EXPECT_TRUE(FDialog.isVisible());
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Messages().last(), "Aborted by user");
    EXPECT_TRUE(FDialog.isVisible());
    // After the grab has ended, Esc closes the dialog.
    QTest::keyClick(&FDialog, Qt::Key_Escape);
    EXPECT_FALSE(FDialog.isVisible());
}

TEST_F(TaskDialogTest, StaysOpenWhileTheGrabRuns)
{
    const TSimServer server({"--fault", "api/epg.html=delay:60000"});
    FConnection = server.Connection();
    StartGrab();
    ASSERT_TRUE(WaitForFirstRequest());

    // While the grab runs, close returns false and the dialog is still visible after reject and
    // accept.
    EXPECT_FALSE(FDialog.close());
    FDialog.reject();
    FDialog.accept();
    EXPECT_TRUE(FDialog.isVisible());
    EXPECT_TRUE(FDialog.Running());
    // No second grab beside the first.
    EXPECT_ANY_THROW(FDialog.TestGrab(Job(FChannels, Path("second.xml"))));

    QTest::mouseClick(Button("btnCancelOK"), Qt::LeftButton);
    ASSERT_TRUE(WaitForEnd());
    // The refused second grab left no temporary file.
    EXPECT_FALSE(QFile::exists(Path("second.xml.writing")));
    EXPECT_TRUE(FDialog.close());
    EXPECT_FALSE(FDialog.isVisible());
}

TEST_F(TaskDialogTest, ReopensWhereAndAsLargeAsItWasLastHidden)
{
    // Within the offscreen platform's screen of 800 by 600, frame included.
    FPlace = {150, 100, 310, 616};
    // With no channels the grab ends with Success, so this test only checks placement.
    FDialog.TestGrab(Job({}, Path("out.xml")));
    FDialog.show();
    EXPECT_EQ(FDialog.pos(), QPoint(150, 100));
    EXPECT_EQ(FDialog.size(), QSize(616, 310));
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Messages().last(), "Success!");

    FDialog.move(60, 140);
    FDialog.resize(700, 420);
    // Hiding through OK writes the moved position and new size back into FPlace.
    QTest::mouseClick(Button("btnCancelOK"), Qt::LeftButton);
    EXPECT_FALSE(FDialog.isVisible());
    EXPECT_EQ(FPlace.Left, 60);
    EXPECT_EQ(FPlace.Top, 140);
    EXPECT_EQ(FPlace.ClientWidth, 700);
    EXPECT_EQ(FPlace.ClientHeight, 420);

    // The next grab and show use the place stored on the last hide.
    FDialog.TestGrab(Job({}, Path("out.xml")));
    FDialog.show();
    EXPECT_EQ(FDialog.pos(), QPoint(60, 140));
    EXPECT_EQ(FDialog.size(), QSize(700, 420));
    ASSERT_TRUE(WaitForEnd());
}

} // namespace
