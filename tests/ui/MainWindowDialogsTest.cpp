// The main window with its previews, EPG status, test grab and check-by-category window, against
// the stand-in server's sample data.

#include "base/MemIniFile.h"
#include "base/Settings.h"
#include "channels/ChannelListLoad.h"
#include "epg/Genres.h"
#include "epg/OwnFiles.h"
#include "server/HttpGet.h"
#include "server/RequestNumber.h"
#include "ui/CheckCategories.h"
#include "ui/GrabFileDocument.h"
#include "ui/GuideTable.h"
#include "ui/MainWindow.h"
#include "ui/PreviewArea.h"
#include "ui/PreviewPane.h"
#include "ui/TaskDialog.h"

#include "QtPrinters.h"
#include "UiTestSupport.h"
#include "support/TempDir.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>
#include <utility>

namespace {

constexpr std::int64_t dasErste = 562954315180093;
constexpr std::int64_t zdf = 562954318737457;

QString Number(TDMSGetEPG kind, std::int64_t channel = dasErste)
{
    return QString::number(EPGRequestChannelNumber(channel, kind));
}

// The sample data, where Das Erste HD's MHW guide is arte's, so a switch of kind shows other
// programmes; extra faults break chosen requests.
QString SampleDataWithOwnMhwGuide(const QString& folder)
{
    QDir().mkpath(folder);
    for (const QString& name : QDir(TSimServer::DataFolder()).entryList(QDir::Files))
        QFile::copy(TSimServer::DataFolder() + u'/' + name, folder + u'/' + name);
    QFile::remove(folder + "/epg.map");
    TempDirTest::WriteBytes(folder + "/epg.map", Number(deMHW).toUtf8() + "=epg-arte.xml\n"
                                                 "562954315180093=epg-das-erste.xml\n*=epg-empty.xml\n");
    return folder;
}

class MainWindowDialogsTest : public TempDirTest {
protected:
    explicit MainWindowDialogsTest(const QStringList& faults = {})
        : FServer(QStringList{"--data", SampleDataWithOwnMhwGuide(Path("data"))} + faults)
    {
        QLocale::setDefault(QLocale::c());
    }
    ~MainWindowDialogsTest() override { QLocale::setDefault(QLocale::system()); }

    // The window shown over the server's channel list.
    void Start()
    {
        TChannelManager loaded;
        LoadChannelList(loaded, FServer.BaseURL(), {});
        FDocument.ReplaceChannels(loaded);
        FWindow->show();
        // Its shortcuts need it active.
        FWindow->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
    }

    QAction* Act(const char* name) const { return &Named<QAction>(*FWindow, name); }
    const TChannelTreeModel& Tree() const { return FDocument.TreeModel(); }
    TChannelTreeView& View() const { return Named<TChannelTreeView>(*FWindow, "tvChannels"); }
    TPreviewPane& Pane() const { return Named<TPreviewPane>(*FWindow, "reInfo"); }
    QString Checked() const { return Named<QLabel>(*FWindow, "lblChecked").text(); }
    QString Header() const { return Named<TPreviewHeader>(*FWindow, "lblPreview").FullText(); }
    // The label of the selected node, "[n] name".
    QString Selected() const { return View().SelectedNode().data().toString(); }
    // Runs a command of the window and waits until the pane has what it asked the server for.
    void Trigger(const char* action) const
    {
        Act(action)->trigger();
        Settled();
    }
    void Settled() const { EXPECT_TRUE(QTest::qWaitFor([this] { return !Pane().Busy(); }, 60000)); }

    // The first node of a channel of that name, shown and selected as a click on its text does.
    void ClickChannel(const QString& name)
    {
        for (int root = 0; root < Tree().rowCount(); ++root)
            for (int category = 0; category < Tree().rowCount(Tree().index(root, 0)); ++category) {
                const QModelIndex parent = Tree().index(category, 0, Tree().index(root, 0));
                for (int row = 0; row < Tree().rowCount(parent); ++row) {
                    const QModelIndex node = Tree().index(row, 0, parent);
                    if (Tree().Channel(node)->Name != name)
                        continue;
                    TChannelTreeView& view = View();
                    view.scrollTo(node);
                    const QRect rect = view.visualRect(node);
                    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 2, rect.center().y()));
                    return;
                }
            }
        ADD_FAILURE() << "no channel " << name.toStdString();
    }

    QStringList Requests() const { return FServer.RequestLines(); }
    QString LastRequest() const { return Requests().isEmpty() ? QString() : Requests().last(); }

    TSimServer FServer;
    TScriptedPrompts FPrompts;
    // This test binary's own places: a portable build folder.
    TProgramPlaces FProgramPlaces = ResolveProgramPlaces({});
    const TMemIniFile FGenres{GenreFileName(FProgramPlaces)};
    TSettings FSettings{FServer.Connection()};
    TWindowPlaces FPlaces;
    const THttpOptions FHttp;
    TGrabFileDocument FDocument;
    std::unique_ptr<TfrmMain> FWindow = std::make_unique<TfrmMain>(FDocument, FGenres, FSettings, FPlaces, FProgramPlaces, FHttp);
};

TEST_F(MainWindowDialogsTest, PreviewsAskForTheChosenViewKindAndRange)
{
    Start();
    const qsizetype loaded = Requests().size();
    ClickChannel("Das Erste HD");
    // Channel Info asks the server nothing.
    EXPECT_TRUE(Pane().toPlainText().startsWith("5764608346829389869|Das Erste HD\nRoot=Favourites\n"));
    EXPECT_EQ(Requests().size(), loaded);

    Trigger("actViewXmltvEPG");
    EXPECT_TRUE(LastRequest().startsWith("GET /api/epg.html?lvl=2&channel=" + Number(deDVB) + "&start="));
    // The sample programmes lie in 2013: nothing from now on.
    EXPECT_EQ(Pane().toPlainText(), "");
    Trigger("actViewAll");
    EXPECT_EQ(LastRequest(), "GET /api/epg.html?lvl=2&channel=" + Number(deDVB) + " HTTP/1.1");
    EXPECT_TRUE(Pane().toPlainText().contains("<title>Tagesschau</title>"));

    // Another kind refreshes at once, with its own Source code.
    Trigger("actGrabMHW");
    EXPECT_EQ(LastRequest(), "GET /api/epg.html?lvl=2&channel=" + Number(deMHW) + " HTTP/1.1");
    EXPECT_TRUE(Pane().toPlainText().contains("<title>ARTE Journal</title>"));
    EXPECT_FALSE(Pane().toPlainText().contains("Tagesschau"));

    Trigger("actViewDMSEPG");
    EXPECT_TRUE(Pane().toPlainText().startsWith("<epg Ver=\"1\">\n  <programme "));
    // The day number takes the locale's decimal separator.
    QLocale::setDefault(QLocale(QLocale::German));
    Trigger("actViewFromNow");
    EXPECT_TRUE(LastRequest().contains(QRegularExpression("&start=\\d+,\\d+ HTTP/1.1$"))) << LastRequest().toStdString();
    EXPECT_TRUE(FPrompts.Errors.isEmpty());
}

TEST_F(MainWindowDialogsTest, TheGuideShowsTheXmltvViewsProgrammesAsATable)
{
    Start();
    ClickChannel("Das Erste HD");
    Trigger("actViewAll");
    Trigger("actViewXmltvEPG");
    const QString xmltv = Pane().toPlainText();
    TPreviewArea& area = Named<TPreviewArea>(*FWindow, "PreviewArea");
    EXPECT_FALSE(area.ShowsGuide());

    Trigger("actViewGuide");
    EXPECT_TRUE(LastRequest().startsWith("GET /api/epg.html?lvl=2&channel=" + Number(deDVB) + " "));
    ASSERT_TRUE(area.ShowsGuide());
    const TGuideModel& guide = area.Guide()->Model();
    ASSERT_EQ(guide.rowCount(), xmltv.count("<programme "));
    EXPECT_EQ(guide.headerData(0, Qt::Horizontal).toString(), "Day");
    EXPECT_EQ(guide.headerData(1, Qt::Horizontal).toString(), "Time");
    EXPECT_EQ(guide.index(0, TGuideModel::ColumnTitle).data().toString(), "Tagesschau");
    // The day once, on its first programme; times as HH:MM.
    ASSERT_GE(guide.rowCount(), 2);
    EXPECT_FALSE(guide.index(0, TGuideModel::ColumnDay).data().toString().isEmpty());
    EXPECT_TRUE(guide.index(1, TGuideModel::ColumnDay).data().toString().isEmpty());
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d\u2013\\d\\d:\\d\\d$").match(guide.index(0, TGuideModel::ColumnTime).data().toString()).hasMatch())
        << guide.index(0, TGuideModel::ColumnTime).data().toString().toStdString();
    // At the window's default size the title is in sight whole.
    const TGuideTable& table = *area.Guide();
    EXPECT_LE(table.columnViewportPosition(TGuideModel::ColumnTitle) + table.columnWidth(TGuideModel::ColumnTitle),
              table.viewport()->width());
    EXPECT_TRUE(area.Header()->FullText().endsWith("] Das Erste HD \u00b7 Guide \u00b7 DVB \u00b7 all EPG"))
        << area.Header()->FullText().toStdString();

    // The other views are as they were.
    Trigger("actViewXmltvEPG");
    EXPECT_FALSE(area.ShowsGuide());
    EXPECT_EQ(Pane().toPlainText(), xmltv);
    Trigger("actViewChannelInfo");
    EXPECT_FALSE(area.ShowsGuide());
    EXPECT_TRUE(Pane().toPlainText().startsWith("5764608346829389869|Das Erste HD\n"));
    EXPECT_TRUE(FPrompts.Errors.isEmpty());
}

// One channel with more programmes than the text views show (their text stops at 8 MB).
class LargeGuideTest : public MainWindowDialogsTest {
protected:
    LargeGuideTest() : MainWindowDialogsTest({"--generate", "1,40000"}) {}
};

TEST_F(LargeGuideTest, TheGuideShowsEveryProgrammeOfAReplyLargerThanThePanesCut)
{
    Start();
    const QModelIndex channel = Tree().index(0, 0, Tree().index(0, 0, Tree().index(0, 0)));
    ASSERT_NE(Tree().Channel(channel), nullptr);
    View().setCurrentIndex(channel);
    Trigger("actViewAll");
    Trigger("actViewXmltvEPG");
    ASSERT_TRUE(Pane().toPlainText().contains("(Only the first ")) << "the reply is not larger than the cut";
    Trigger("actViewGuide");
    TPreviewArea& area = Named<TPreviewArea>(*FWindow, "PreviewArea");
    ASSERT_TRUE(area.ShowsGuide());
    EXPECT_EQ(area.Guide()->Model().rowCount(), 40000);
    EXPECT_TRUE(FPrompts.Errors.isEmpty());
}

class MainWindowFaultTest : public MainWindowDialogsTest {
protected:
    MainWindowFaultTest() : MainWindowDialogsTest({"--fault", "api/epg.html?channel=" + Number(deMHW) + "=status:404"}) {}
};

TEST_F(MainWindowFaultTest, AFailedPreviewKeepsThePaneAndShowsTheError)
{
    Start();
    ClickChannel("Das Erste HD");
    Trigger("actViewAll");
    Trigger("actViewXmltvEPG");
    const QString shown = Pane().toPlainText();
    ASSERT_TRUE(shown.contains("Tagesschau"));
    const QString shownSubject = Header();
    Trigger("actGrabMHW");
    EXPECT_EQ(Pane().toPlainText(), shown);
    // The line says the request failed and that the pane holds the earlier view.
    EXPECT_EQ(Header(), Selected() + " \u00b7 XMLTV EPG \u00b7 MHW \u00b7 all EPG: failed \u2014 status 404; below, earlier: "
                            + shownSubject);
    ASSERT_EQ(FPrompts.Errors.size(), 1);
    EXPECT_TRUE(FPrompts.Errors[0].startsWith("Get Error: 404 failed. GetLastError = 0.\n")) << FPrompts.Errors[0].toStdString();

    // The status goes as far as the failed request.
    ASSERT_TRUE(Act("actEPGStatus")->isEnabled());
    Trigger("actEPGStatus");
    EXPECT_TRUE(Pane().toPlainText().startsWith("EPG STATUS for Das Erste HD\n\nTime (Now) = "));
    EXPECT_TRUE(Pane().toPlainText().endsWith("\n\nExtern\nEPG Items from Time (Now) and forward: 0\nOutdated EPG Items: 4\n"));
    EXPECT_EQ(FPrompts.Errors.size(), 2);
}

// Browsing a failing server with the arrow keys shows one box per run of failures; a command
// asked for explicitly shows its own. The box names the address tried and what to check.
class FailingEpgTest : public MainWindowDialogsTest {
protected:
    FailingEpgTest() : MainWindowDialogsTest({"--fault", "api/epg.html=status:404"}) {}
};

TEST_F(FailingEpgTest, OneBoxPerRunOfFailuresWithTheHintOnItsSecondLine)
{
    Start();
    // The second of three channels in a row.
    ClickChannel("arte HD");
    Trigger("actViewXmltvEPG");
    ASSERT_EQ(FPrompts.Errors.size(), 1);
    const QStringList lines = FPrompts.Errors[0].split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "Get Error: 404 failed. GetLastError = 0.");
    EXPECT_TRUE(lines[1].startsWith("The media server at http://127.0.0.1:" + QString::number(FServer.Port())
                                    + "/ answered with status 404")) << lines[1].toStdString();

    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Down}) {
        QTest::keyClick(&View(), key);
        Settled();
        // No box for this one, but the line says it failed.
        EXPECT_TRUE(Header().startsWith(Selected() + " \u00b7 XMLTV EPG \u00b7 DVB \u00b7 from now on: failed \u2014 status 404; "
                                                     "below, earlier: "))
            << Header().toStdString();
    }
    EXPECT_GE(Requests().filter("GET /api/epg.html").size(), 3);
    EXPECT_EQ(FPrompts.Errors.size(), 1);

    Trigger("actEPGStatus");
    EXPECT_EQ(FPrompts.Errors.size(), 2);
}

// ZDF's guide comes only after a long delay.
class SlowChannelTest : public MainWindowDialogsTest {
protected:
    SlowChannelTest() : MainWindowDialogsTest({"--fault", "api/epg.html?channel=" + Number(deDVB, zdf) + "=delay:60000"}) {}
};

TEST_F(SlowChannelTest, TheWindowRunsOnWhileARequestIsOutAndOnlyTheLatestChannelIsShown)
{
    Start();
    Trigger("actViewAll");
    Trigger("actViewXmltvEPG");
    ClickChannel("ZDF HD");
    ASSERT_TRUE(Pane().Busy());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // The event loop turns while the server keeps its reply.
    bool turnedWhileWaiting = false;
    QTimer::singleShot(0, &Pane(), [this, &turnedWhileWaiting] { turnedWhileWaiting = Pane().Busy(); });
    EXPECT_TRUE(QTest::qWaitFor([&turnedWhileWaiting] { return turnedWhileWaiting; }));

    // Another channel before the reply: its guide is shown, the slow one never.
    ClickChannel("Das Erste HD");
    Settled();
    EXPECT_TRUE(Pane().toPlainText().contains("<title>Tagesschau</title>"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(FPrompts.Errors.isEmpty());
}

TEST_F(SlowChannelTest, EscAbandonsTheRequestAndClosingDoesNotWaitForTheReply)
{
    Start();
    Trigger("actViewAll");
    Trigger("actViewXmltvEPG");
    ClickChannel("Das Erste HD");
    Settled();
    const QString shown = Pane().toPlainText();
    const QString shownSubject = Header();
    ClickChannel("ZDF HD");
    ASSERT_TRUE(Pane().Busy());
    QTest::keyClick(&View(), Qt::Key_Escape);
    EXPECT_FALSE(Pane().Busy());
    EXPECT_EQ(Pane().toPlainText(), shown);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The line says the request was stopped and the pane holds the earlier channel's guide.
    const QString stopped = Selected() + " \u00b7 XMLTV EPG \u00b7 DVB \u00b7 all EPG: stopped \u2014 F5 or select again to load"
                            "; below, earlier: " + shownSubject;
    EXPECT_EQ(Header(), stopped);
    // F5 asks again.
    QTest::keyClick(&View(), Qt::Key_F5);
    EXPECT_TRUE(Pane().Busy());
    EXPECT_TRUE(Header().startsWith(Selected() + ": not shown yet; below: "));
    QTest::keyClick(&View(), Qt::Key_Escape);
    EXPECT_EQ(Header(), stopped);

    ClickChannel("ZDF HD");
    ASSERT_TRUE(Pane().Busy());
    QElapsedTimer closing;
    closing.start();
    FWindow.reset();
    // The reply is a minute away; an abandoned request ends within about a second.
    EXPECT_LT(closing.elapsed(), 30000);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(FPrompts.Errors.isEmpty());
}

TEST_F(MainWindowDialogsTest, EpgStatusAsksSixTimesWhateverKindIsChosen)
{
    Start();
    ClickChannel("Das Erste HD");
    Trigger("actGrabMHW");
    const qsizetype before = Requests().size();
    ASSERT_TRUE(Act("actEPGStatus")->isEnabled());
    QTest::keyClick(FWindow.get(), Qt::Key_F4);
    Settled();
    const QStringList lines = Pane().toPlainText().split(u'\n');
    ASSERT_EQ(lines.size(), 16);
    EXPECT_EQ(lines.mid(4), (QStringList{"", "Extern", "EPG Items from Time (Now) and forward: 0", "Outdated EPG Items: 4",
                                         "", "MHW", "EPG Items from Time (Now) and forward: 0", "Outdated EPG Items: 3",
                                         "", "DVB", "EPG Items from Time (Now) and forward: 0", "Outdated EPG Items: 4"}));
    EXPECT_EQ(Requests().size(), before + 6);
}

TEST_F(MainWindowDialogsTest, TestGrabRunsInTheDialogAndNamesTheKind)
{
    FSettings.ReportMemoryLeaksOnShutdown = true;
    Start();
    ClickChannel("Das Erste HD");
    QTest::keyClick(&View(), Qt::Key_Space);
    Trigger("actGrabExtern");
    WriteBytes(Path("guide.xml"), "old");

    // An existing file is replaced only after Yes.
    FPrompts.FileNames = {Path("guide.xml"), Path("guide.xml")};
    FPrompts.Answers = {false, true};
    Act("actTestGrab")->trigger();
    EXPECT_EQ(ReadBytes(Path("guide.xml")), "old");

    auto* dialog = &Named<TfrmTaskDialog>(*FWindow, "frmTaskDialog");
    WhenModal<TfrmTaskDialog>([](TfrmTaskDialog& shown) {
        // Closed with its own button once the grab has ended.
        const auto close = [&shown] { shown.findChild<QPushButton*>("btnCancelOK")->click(); };
        if (shown.Running())
            QObject::connect(&shown, &TfrmTaskDialog::GrabEnded, &shown, close, Qt::QueuedConnection);
        else
            close();
    });
    Act("actTestGrab")->trigger();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(FPrompts.Dialogs.at(1).Title, "Grab Extern EPG and save as XMLTV");
    EXPECT_EQ(FPrompts.Dialogs.at(1).Filter, "XMLTV Guide (*.xml)");
    EXPECT_EQ(FPrompts.Questions, QStringList({"File " + Path("guide.xml") + " exists! Overwrite?",
                                               "File " + Path("guide.xml") + " exists! Overwrite?"}));
    const QStringList log = dialog->LogText().split(u'\n');
    EXPECT_EQ(log.filter("   EPG type: Extern").size(), 1);
    // The settings' leak switch reaches the window's grab as it reaches the unattended one.
    EXPECT_EQ(log.filter("   ReportMemoryLeaksOnShutdown=1").size(), 1);
    EXPECT_TRUE(log.last().endsWith("   Success!"));
    EXPECT_TRUE(ReadBytes(Path("guide.xml")).contains("<channel id=\"562954315180093.DMS\">"));

    // The next grab starts with an empty log.
    FPrompts.FileNames = {QString()};
    Act("actTestGrab")->trigger();
    EXPECT_EQ(dialog->LogText(), "");
}

// The ticked channels as a playlist whose ids are those a grab of them writes, with no request.
TEST_F(MainWindowDialogsTest, SavePlaylistAsWritesTheCheckedChannels)
{
    Start();
    EXPECT_FALSE(Act("actFileSavePlaylistAs")->isEnabled()) << "nothing ticked";
    ClickChannel("Das Erste HD");
    QTest::keyClick(&View(), Qt::Key_Space);
    ASSERT_TRUE(Act("actFileSavePlaylistAs")->isEnabled());
    const qsizetype requests = Requests().size();
    FPrompts.FileNames = {Path("tv.m3u")};
    Act("actFileSavePlaylistAs")->trigger();
    EXPECT_EQ(FPrompts.Dialogs.at(0).Title, "Save checked channels as M3U playlist");
    EXPECT_EQ(FPrompts.Dialogs.at(0).Filter, "M3U playlist (*.m3u)");
    const QByteArray playlist = ReadBytes(Path("tv.m3u"));
    EXPECT_TRUE(playlist.startsWith("#EXTM3U\n#EXTINF:-1 tvg-id=\"562954315180093.DMS\" tvg-name=\"Das Erste HD\" ")) << playlist.toStdString();
    EXPECT_TRUE(playlist.endsWith("/upnp/channelstream/5764608346829389869.ts\n")) << playlist.toStdString();
    EXPECT_EQ(playlist.count("#EXTINF"), 1);
    EXPECT_EQ(Requests().size(), requests);
}

// Neither a test grab nor a saved grab file goes over one of the program's own files, by any name:
// the window says so before any question, and the file stays as it was.
TEST_F(MainWindowDialogsTest, TestGrabAndSaveAsNeverReplaceTheProgramsOwnFiles)
{
    Start();
    ClickChannel("Das Erste HD");
    QTest::keyClick(&View(), Qt::Key_Space);
    ASSERT_TRUE(QFile::link(GenreFileName(FProgramPlaces), Path("genres-link.lng")));
    const struct {
        QString Chosen;
        QString What;
    } cases[] = {
        {GenreFileName(FProgramPlaces), "genre file " + GenreFileName(FProgramPlaces)},
        {Path("genres-link.lng"), "genre file " + GenreFileName(FProgramPlaces)},
        {FProgramPlaces.SettingsFile, "settings file " + FProgramPlaces.SettingsFile},
        {QCoreApplication::applicationFilePath(), "program " + QCoreApplication::applicationFilePath()},
        {HelpFileName(FProgramPlaces), "help page " + HelpFileName(FProgramPlaces)},
        {DefaultGrabberConfigFile(), "grabber's configuration file " + DefaultGrabberConfigFile()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Chosen.toStdString());
        const QByteArray before = QFile::exists(c.Chosen) ? ReadBytes(c.Chosen) : QByteArray();
        for (const auto& [action, writer] : {std::pair{"actTestGrab", "Test Grab"}, {"actFileSaveAs", "Save As"}}) {
            FPrompts.FileNames = {c.Chosen};
            FPrompts.Errors.clear();
            Act(action)->trigger();
            EXPECT_EQ(FPrompts.Errors, QStringList{QString::fromLatin1(writer) + " would overwrite the " + c.What + "."});
        }
        EXPECT_EQ(QFile::exists(c.Chosen) ? ReadBytes(c.Chosen) : QByteArray(), before);
    }
    EXPECT_TRUE(FPrompts.Questions.isEmpty());
    EXPECT_EQ(FDocument.FileName(), QString());
}

class SlowGrabTest : public MainWindowDialogsTest {
protected:
    SlowGrabTest() : MainWindowDialogsTest({"--fault", "api/epg.html=delay:60000"}) {}
};

// Hidden under a running grab (as when the program is told to stop), the dialog's modal run ends
// early; the grab must end before the channel set it borrowed.
TEST_F(SlowGrabTest, AGrabOutlivesNeitherItsDialogRunNorItsChannels)
{
    Start();
    ClickChannel("Das Erste HD");
    QTest::keyClick(&View(), Qt::Key_Space);
    FPrompts.FileNames = {Path("guide.xml")};
    WhenModal<TfrmTaskDialog>([](TfrmTaskDialog& shown) {
        EXPECT_TRUE(QTest::qWaitFor([&shown] { return shown.LogText().contains("GRAB LOG:"); }));
        shown.hide();
    });
    Act("actTestGrab")->trigger();
    EXPECT_FALSE(Named<TfrmTaskDialog>(*FWindow, "frmTaskDialog").Running());
    EXPECT_FALSE(QFile::exists(Path("guide.xml.writing")));
    EXPECT_FALSE(QFile::exists(Path("guide.xml")));
}

TEST_F(MainWindowDialogsTest, CategoryPassesTickTheMainTreeAndTheKeysSwitchWindows)
{
    Start();
    auto* categories = &Named<TfrmCheckCategories>(*FWindow, "frmCheckCategories");
    FWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
    QTest::keyClick(FWindow.get(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitForWindowActive(categories));
    EXPECT_TRUE(FPlaces.CheckCategoriesVisible);

    auto* roots = categories->findChild<QComboBox*>("cboRoot");
    roots->setCurrentIndex(roots->findText("Astra 19.2°E"));
    auto* tree = categories->findChild<QTreeWidget*>("tvCategories");
    tree->setFocus();
    tree->setCurrentItem(tree->topLevelItem(0));
    QTest::keyClick(tree, Qt::Key_Space);
    QTest::mouseClick(categories->findChild<QPushButton*>("btnCheck"), Qt::LeftButton);
    EXPECT_EQ(Checked(), "Checked: 3");
    EXPECT_TRUE(Act("actTestGrab")->isEnabled());

    // Ctrl+F12 from the category window goes back to the main window, Ctrl+R there comes back.
    QTest::keyClick(categories, Qt::Key_F12, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
    QTest::keyClick(FWindow.get(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitForWindowActive(categories));
    EXPECT_EQ(Checked(), "Checked: 3");
}

} // namespace
