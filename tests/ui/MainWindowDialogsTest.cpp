// The main window with its previews, EPG status, test grab and check-by-category window, against
// the stand-in server's sample data.

#include "base/Globals.h"
#include "ui/CheckCategories.h"
#include "ui/GuideTable.h"
#include "ui/MainWindow.h"
#include "ui/PreviewArea.h"
#include "ui/TaskDialog.h"

#include "QtPrinters.h"
#include "UiTestSupport.h"
#include "support/TempDir.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

constexpr std::int64_t dasErste = 562954315180093;

QString Number(TDMSGetEPG kind) { return QString::number(EPGRequestChannelNumber(dasErste, kind)); }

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

    // The window shown, with the channel list loaded.
    void Start()
    {
        FWindow->show();
        ASSERT_TRUE(QTest::qWaitFor([this] { return Tree().rowCount() > 0; }));
    }

    TChannelTreeModel& Tree() const { return FWindow->TreeModel(); }
    TPreviewPane& Pane() const { return *FWindow->reInfo; }

    // After a channel was selected: the enabling timer turns the status on.
    bool EpgStatusEnabled() const
    {
        return QTest::qWaitFor([this] { return FWindow->actEPGStatus->isEnabled(); });
    }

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
                    TChannelTreeView& view = *FWindow->tvChannels;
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
    TSettings FSettings{FServer.Connection()};
    TConnection& FConnection = FSettings.Connection;
    TWindowPlaces FPlaces;
    TScriptedPrompts FPrompts;
    std::unique_ptr<TfrmMain> FWindow = std::make_unique<TfrmMain>(FSettings, FPlaces);
};

TEST_F(MainWindowDialogsTest, PreviewsAskForTheChosenViewKindAndRange)
{
    Start();
    const qsizetype loaded = Requests().size();
    ClickChannel("Das Erste HD");
    // Channel Info asks the server nothing.
    EXPECT_TRUE(Pane().toPlainText().startsWith("5764608346829389869|Das Erste HD\nRoot=Favourites\n"));
    EXPECT_EQ(Requests().size(), loaded);

    FWindow->actViewXmltvEPG->trigger();
    EXPECT_TRUE(LastRequest().startsWith("GET /api/epg.html?lvl=2&channel=" + Number(deDVB) + "&start="));
    // The sample programmes lie in 2013: nothing from now on.
    EXPECT_EQ(Pane().toPlainText(), "");
    FWindow->actViewAll->trigger();
    EXPECT_EQ(LastRequest(), "GET /api/epg.html?lvl=2&channel=" + Number(deDVB) + " HTTP/1.1");
    EXPECT_TRUE(Pane().toPlainText().contains("<title>Tagesschau</title>"));

    // Another kind refreshes at once, with its own Source code.
    FWindow->actGrabMHW->trigger();
    EXPECT_EQ(LastRequest(), "GET /api/epg.html?lvl=2&channel=" + Number(deMHW) + " HTTP/1.1");
    EXPECT_TRUE(Pane().toPlainText().contains("<title>ARTE Journal</title>"));
    EXPECT_FALSE(Pane().toPlainText().contains("Tagesschau"));

    FWindow->actViewDMSEPG->trigger();
    EXPECT_TRUE(Pane().toPlainText().startsWith("<epg Ver=\"1\">\n  <programme "));
    // The day number takes the locale's decimal separator.
    QLocale::setDefault(QLocale(QLocale::German));
    FWindow->actViewFromNow->trigger();
    EXPECT_TRUE(LastRequest().contains(QRegularExpression("&start=\\d+,\\d+ HTTP/1.1$"))) << LastRequest().toStdString();
    EXPECT_TRUE(FPrompts.Errors.isEmpty());
}

TEST_F(MainWindowDialogsTest, TheGuideShowsTheXmltvViewsProgrammesAsATable)
{
    Start();
    ClickChannel("Das Erste HD");
    FWindow->actViewAll->trigger();
    FWindow->actViewXmltvEPG->trigger();
    const QString xmltv = Pane().toPlainText();
    TPreviewArea& area = *FWindow->PreviewArea;
    EXPECT_FALSE(area.ShowsGuide());

    FWindow->actViewGuide->trigger();
    EXPECT_TRUE(LastRequest().startsWith("GET /api/epg.html?lvl=2&channel=" + Number(deDVB) + " "));
    ASSERT_TRUE(area.ShowsGuide());
    const TGuideModel& guide = area.Guide()->Model();
    ASSERT_EQ(guide.rowCount(), xmltv.count("<programme "));
    EXPECT_EQ(guide.headerData(0, Qt::Horizontal).toString(), "Time");
    EXPECT_EQ(guide.index(0, TGuideModel::ColumnTitle).data().toString(), "Tagesschau");
    EXPECT_TRUE(area.Header()->FullText().endsWith("] Das Erste HD · Guide · DVB · all EPG"))
        << area.Header()->FullText().toStdString();

    // The other views are as they were.
    FWindow->actViewXmltvEPG->trigger();
    EXPECT_FALSE(area.ShowsGuide());
    EXPECT_EQ(Pane().toPlainText(), xmltv);
    FWindow->actViewChannelInfo->trigger();
    EXPECT_FALSE(area.ShowsGuide());
    EXPECT_TRUE(Pane().toPlainText().startsWith("5764608346829389869|Das Erste HD\n"));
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
    FWindow->actViewAll->trigger();
    FWindow->actViewXmltvEPG->trigger();
    const QString shown = Pane().toPlainText();
    ASSERT_TRUE(shown.contains("Tagesschau"));
    FWindow->actGrabMHW->trigger();
    EXPECT_EQ(Pane().toPlainText(), shown);
    EXPECT_EQ(FPrompts.Errors, QStringList{"Get Error: 404 failed. GetLastError = 0."});

    // The status goes as far as the failed request.
    ASSERT_TRUE(EpgStatusEnabled());
    FWindow->actEPGStatus->trigger();
    EXPECT_TRUE(Pane().toPlainText().startsWith("EPG STATUS for Das Erste HD\n\nTime (Now) = "));
    EXPECT_TRUE(Pane().toPlainText().endsWith("\n\nExtern\nEPG Items from Time (Now) and forward: 0\nOutdated EPG Items: 4\n"));
    EXPECT_EQ(FPrompts.Errors.size(), 2);
}

TEST_F(MainWindowDialogsTest, EpgStatusAsksSixTimesWhateverKindIsChosen)
{
    Start();
    ClickChannel("Das Erste HD");
    FWindow->actGrabMHW->trigger();
    const qsizetype before = Requests().size();
    ASSERT_TRUE(EpgStatusEnabled());
    QTest::keyClick(FWindow.get(), Qt::Key_F4);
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
    QTest::keyClick(FWindow->tvChannels, Qt::Key_Space);
    FWindow->actGrabExtern->trigger();
    WriteBytes(Path("guide.xml"), "old");

    // An existing file is replaced only after Yes.
    FPrompts.FileNames = {Path("guide.xml"), Path("guide.xml")};
    FPrompts.Answers = {false, true};
    FWindow->actTestGrab->trigger();
    EXPECT_EQ(ReadBytes(Path("guide.xml")), "old");

    TfrmTaskDialog* dialog = FWindow->frmTaskDialog;
    WhenModal<TfrmTaskDialog>([](TfrmTaskDialog& shown) {
        // Closed with its own button once the grab has ended.
        const auto close = [&shown] { shown.findChild<QPushButton*>("btnCancelOK")->click(); };
        if (shown.Running())
            QObject::connect(&shown, &TfrmTaskDialog::GrabEnded, &shown, close, Qt::QueuedConnection);
        else
            close();
    });
    FWindow->actTestGrab->trigger();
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
    FWindow->actTestGrab->trigger();
    EXPECT_EQ(dialog->LogText(), "");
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
    QTest::keyClick(FWindow->tvChannels, Qt::Key_Space);
    FPrompts.FileNames = {Path("guide.xml")};
    WhenModal<TfrmTaskDialog>([](TfrmTaskDialog& shown) {
        EXPECT_TRUE(QTest::qWaitFor([&shown] { return shown.LogText().contains("GRAB LOG:"); }));
        shown.hide();
    });
    FWindow->actTestGrab->trigger();
    EXPECT_FALSE(FWindow->frmTaskDialog->Running());
    EXPECT_FALSE(QFile::exists(Path("guide.xml.writing")));
    EXPECT_FALSE(QFile::exists(Path("guide.xml")));
}

TEST_F(MainWindowDialogsTest, CategoryPassesTickTheMainTreeAndTheKeysSwitchWindows)
{
    Start();
    TfrmCheckCategories* categories = FWindow->frmCheckCategories;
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
    EXPECT_EQ(FWindow->lblChecked->text(), "Checked: 3");
    EXPECT_TRUE(FWindow->actTestGrab->isEnabled());

    // Ctrl+F12 from the category window goes back to the main window, Ctrl+R there comes back.
    QTest::keyClick(categories, Qt::Key_F12, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
    QTest::keyClick(FWindow.get(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitForWindowActive(categories));
    EXPECT_EQ(FWindow->lblChecked->text(), "Checked: 3");
}

TEST_F(MainWindowDialogsTest, TheCategoryWindowOpenAtTheLastExitOpensAgain)
{
    // As the settings file says before the window is shown.
    FPlaces.CheckCategoriesVisible = true;
    Start();
    TfrmCheckCategories* categories = FWindow->frmCheckCategories;
    ASSERT_TRUE(QTest::qWaitFor([categories] { return categories->isVisible(); }));
    // Ending the program hides it without closing it, so it opens again next time.
    FWindow->hide();
    categories->hide();
    EXPECT_TRUE(FPlaces.CheckCategoriesVisible);
}

} // namespace
