// The real main window over a channel list loaded beforehand, without a server: the tree as
// loaded, the check marks by mouse and keys, the passes over all channels, grab files, questions,
// enabling, caption and the end of the window.

#include "base/MemIniFile.h"
#include "base/ProgramFolder.h"
#include "base/Version.h"
#include "channels/ChannelManager.h"
#include "player/PlayerWatcher.h"
#include "server/HttpGet.h"
#include "ui/GrabFileDocument.h"
#include "ui/AboutBox.h"
#include "ui/CheckCategories.h"
#include "ui/ChannelFilterField.h"
#include "ui/MainWindow.h"
#include "ui/PreviewArea.h"
#include "ui/Options.h"
#include "ui/PreviewPane.h"
#include "ui/TaskDialog.h"
#include "ui/Translations.h"

#include "support/PlayerSim.h"
#include "support/ScopedEnvironment.h"
#include "support/SessionBus.h"
#include "support/TempDir.h"
#include "ui/UiTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

// Every grab file this test expects the window to write starts with these three bytes. Files
// written by hand for Open start with them too, so whole files can be compared byte for byte and
// read in as the program's own.
const QByteArray bom("\xEF\xBB\xBF");

// Takes the addresses the program asks the desktop to open, instead of a browser.
class TOpenedUrls : public QObject {
    Q_OBJECT
public:
    // Registers this object's Open slot as the desktop's handler for the scheme, so
    // QDesktopServices hands such an address to Open instead of to another program. The slot is
    // looked up by its name as a string, which is why Open is declared under "public slots", the
    // class carries Q_OBJECT, and the file ends by including its moc output.
    explicit TOpenedUrls(const QString& scheme) : FScheme(scheme) { QDesktopServices::setUrlHandler(scheme, this, "Open"); }
    // The handler must go when this object dies; otherwise a later open of the same scheme would
    // reach a destroyed object.
    ~TOpenedUrls() override { QDesktopServices::unsetUrlHandler(FScheme); }
    // Every address handed to Open, in the order it arrived; a test compares the whole list, so an
    // extra open also fails.
    QList<QUrl> Urls;

public slots:
    void Open(const QUrl& url) { Urls.append(url); }

private:
    // Kept only so the destructor can unregister the same scheme it registered.
    QString FScheme;
};

// A separator becomes "-", so comparing the list checks where the separators stand as well as the
// item texts. For example, the View menu yields "&XMLTV EPG", "G&uide", "-", "Grab/Preview &DVB
// EPG".
QStringList Captions(const QList<QAction*>& actions)
{
    QStringList captions;
    for (const QAction* action : actions)
        captions.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return captions;
}

// The letter after a single "&", or a null character for a text without one.
QChar AccessKey(const QString& text)
{
    // Walks the text in pairs, so a "&" as the last character never counts. A doubled "&&" is a
    // literal ampersand: the extra ++i skips its second half. For example, "Save &As..." gives
    // 'a', "R&&D" gives null and "&&x&y" gives 'y'. The key is lowercased, so "&A" and "&a" count
    // as the same letter.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return text[i + 1].toLower();
        ++i;
    }
    // A default QChar is the null character, which KeyClashes treats as "no access key".
    return {};
}

// The captions of a menu or dialog whose access keys are taken twice, or that have none.
QStringList KeyClashes(const QStringList& captions)
{
    // A caption without an access key is listed too, because it offers no Alt+letter at all. For
    // {"&File", "&Find", "Exit"} the result is {"&Find", "Exit"}. The first caption with a letter
    // keeps it; only the later ones are reported.
    QStringList clashes;
    QSet<QChar> taken;
    for (const QString& caption : captions) {
        const QChar key = AccessKey(caption);
        if (key.isNull() || taken.contains(key))
            clashes.append(caption);
        // Inserting the null key is harmless, because a null key is reported by the isNull test
        // whether or not it is already taken.
        taken.insert(key);
    }
    return clashes;
}

// Separators are dropped because their empty text has no access key, and KeyClashes would
// otherwise report every separator as a clash.
QStringList MenuCaptions(const QMenu& menu)
{
    QStringList captions;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator())
            captions.append(action->text());
    return captions;
}

// What a dialog offers Alt+letter for: its buttons and the labels that lead to a field.
QStringList DialogCaptions(const QWidget& dialog)
{
    // Buttons with no text, such as icon-only ones, are skipped for the same reason separators
    // are: they would count as keyless. A label counts only when it has a buddy, since only then
    // does its Alt+letter move the focus somewhere.
    QStringList captions;
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        if (!button->text().isEmpty())
            captions.append(button->text());
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->buddy())
            captions.append(label->text());
    return captions;
}

// Only the top-level menu titles. The items inside each menu are taken separately with
// MenuCaptions, because access keys only have to differ within one level.
QStringList MenuBarCaptions(const QMainWindow& window)
{
    QStringList captions;
    for (const QAction* menu : window.menuBar()->actions())
        captions.append(menu->text());
    return captions;
}

// The window is built over the ten-channel list without any server. FWindow is the last member, so
// it is made from references to all the members before it and destroyed before them.
class MainWindowTest : public TempDirTest {
protected:
    MainWindowTest()
    {
        // Members are built before this body runs, so the window already exists here. It therefore
        // receives the ten channels as a replacement of its document's list.
        TChannelManager loaded;
        LoadTenChannels(loaded);
        FDocument.ReplaceChannels(loaded);
    }

    // The window shown with the list it was given.
    TfrmMain& Loaded()
    {
        // The window is shown only when a test asks for it, so a test can first look at it
        // unshown; the caption test does this.
        FWindow->show();
        return *FWindow;
    }

    QAction* Act(const char* name) const { return &Named<QAction>(*FWindow, name); }
    const TChannelTreeModel& Tree() const { return FDocument.TreeModel(); }
    TChannelTreeView& View() const { return Named<TChannelTreeView>(*FWindow, "tvChannels"); }
    TPreviewPane& Pane() const { return Named<TPreviewPane>(*FWindow, "reInfo"); }
    QMenu& Popup() const { return Named<QMenu>(*FWindow, "pmChannels"); }
    // Counts from the document's check state, while Status reads the label the user sees. Several
    // tests check both, so they show that the label follows the state.
    int Checked() const { return FDocument.CheckState().CheckedCount(); }
    // True after any change to the ticks, even one that is later undone, until a save, a
    // successful open or SetModified(false) clears it.
    bool Modified() const { return FDocument.CheckState().Modified(); }
    QString Status() const { return Named<QLabel>(*FWindow, "lblChecked").text(); }
    QString Header() const { return Named<TPreviewHeader>(*FWindow, "lblPreview").FullText(); }
    // The rows the tree shows now, by channel number.
    QList<int> ShownChannels() const
    {
        // A channel hidden by the filter, or one lying in a collapsed branch, has no valid
        // rectangle. A row that is merely scrolled out of sight still has one and still counts as
        // shown.
        QList<int> shown;
        for (int number = 1; number <= 10; ++number)
            if (View().visualRect(Channel(number)).isValid())
                shown.append(number);
        return shown;
    }

    QModelIndex Root(int row) const { return Tree().index(row, 0); }
    QModelIndex Category(int root, int row) const { return Tree().index(row, 0, Root(root)); }
    // The node of channel number 1 to 10 of the fixture.
    QModelIndex Channel(int number) const
    {
        // Each row holds {root, category, row} for channel numbers 1 to 10, in that order. For
        // example, channel 9 is {1, 0, 1}: the second node under the first category of "Cable".
        // Channels 5 to 7 sit under "Sports". The number must be between 1 and 10.
        static const int places[10][3] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 1, 0},
                                          {0, 1, 1}, {0, 1, 2}, {1, 0, 0}, {1, 0, 1}, {1, 0, 2}};
        const int* place = places[number - 1];
        return Tree().index(place[2], 0, Category(place[0], place[1]));
    }
    bool IsTicked(int number) const { return IsNodeChecked(Channel(number)); }
    // Always in ascending channel order, whatever order the ticks were made in, so tests can
    // compare against a fixed list.
    QList<int> TickedChannels() const
    {
        QList<int> ticked;
        for (int number = 1; number <= 10; ++number)
            if (IsTicked(number))
                ticked.append(number);
        return ticked;
    }

    // Sets the current node directly, with no mouse or key press, so none of the view's click or
    // key-release handling runs.
    void Select(const QModelIndex& node) { View().setCurrentIndex(node); }
    void ClickStateImage(const QModelIndex& node)
    {
        // Scrolls first so the box lies inside the viewport where the click lands. The assertion
        // fails for roots and categories, which draw no box; being a void helper, the assertion
        // only ends the helper.
        View().scrollTo(node);
        const QRect box = View().StateImageRect(node);
        ASSERT_FALSE(box.isEmpty());
        QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, box.center());
    }
    void ClickText(const QModelIndex& node)
    {
        View().scrollTo(node);
        const QRect rect = View().visualRect(node);
        // Two pixels in from the node's right edge: the click lands on the node's text and not on
        // its check box, so it selects without toggling.
        QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 2, rect.center().y()));
    }
    void Tick(std::initializer_list<int> numbers)
    {
        // Every branch is opened so each channel has a box to click. Each number is one click, so
        // a repeated number toggles back. For example, Tick({5, 5}) leaves channel 5 as it was but
        // still marks the document modified.
        View().expandAll();
        for (const int number : numbers)
            ClickStateImage(Channel(number));
    }
    // Waits for the player watcher's next look at the bus: what it saw is in the actions then.
    bool NextPoll() const
    {
        // The spy must exist before the wait, so that only a poll after this call counts. The
        // result is false if none comes within five seconds.
        QSignalSpy polled(&Named<TPlayerWatcher>(*FWindow, "PlayerWatcher"), &TPlayerWatcher::Polled);
        return polled.wait(5000);
    }

    TScriptedPrompts FPrompts;
    // An empty genre list; these tests need none.
    const TMemIniFile FGenres;
    TSettings FSettings;
    TWindowPlaces FPlaces;
    // This test binary's own places: a portable build folder.
    TProgramPlaces FProgramPlaces = ResolveProgramPlaces({});
    const THttpOptions FHttp;
    TGrabFileDocument FDocument;
    // Last in the list, so it is built after everything it takes by reference and destroyed first,
    // before any of them.
    std::unique_ptr<TfrmMain> FWindow = std::make_unique<TfrmMain>(FDocument, FGenres, FSettings, FPlaces, FProgramPlaces, FHttp);
};

TEST_F(MainWindowTest, MenusAndToolBarHoldTheActionsInTheirOrder)
{
    // The menu bar's actions are the menus themselves; menu() on each gives its items.
    const QList<QAction*> menus = FWindow->menuBar()->actions();
    // Every menu and item with its access key, none twice in one menu.
    ASSERT_EQ(Captions(menus), (QStringList{"&File", "&View", "&Check/Uncheck", "&Options", "&Help"}));
    EXPECT_EQ(Captions(menus[0]->menu()->actions()),
              (QStringList{"&Open...", "Save &As...", "&Save", "Save &Playlist As...", "Test &Grab...", "E&xit"}));
    EXPECT_EQ(Captions(menus[1]->menu()->actions()),
              (QStringList{"Channel &Info", "DVBViewer &Media Server EPG", "&XMLTV EPG", "G&uide", "-",
                           "Grab/Preview &DVB EPG", "Grab/Preview M&HW EPG", "Grab/Preview Ex&tern EPG", "-",
                           "View EPG from &now and forward", "View &all EPG", "-", "&Refresh"}));
    EXPECT_EQ(Captions(menus[2]->menu()->actions()),
              (QStringList{"&By Root and Category...", "&Uncheck All", "&Check All", "&Invert Checking"}));
    EXPECT_EQ(Captions(menus[3]->menu()->actions()), QStringList{"&Settings..."});
    EXPECT_EQ(Captions(menus[4]->menu()->actions()), (QStringList{"&Help...", "&About..."}));
    EXPECT_EQ(Captions(Popup().actions()),
              (QStringList{"&Expand TreeView", "&Collapse TreeView", "&Tune DVBViewer", "EPG &Status"}));
    // File, View, Check/Uncheck and the tree's popup are checked. Options holds one item, so it
    // cannot clash.
    for (const QMenu* menu : {menus[0]->menu(), menus[1]->menu(), menus[2]->menu(), &Popup()}) {
        QSet<QChar> keys;
        qsizetype items = 0;
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            ++items;
            // A text without "&" gives indexOf -1, so its first character is taken instead.
            // Lowercasing makes "&A" and "&a" one key.
            keys.insert(action->text().at(action->text().indexOf(u'&') + 1).toLower());
        }
        // The set is only as large as the item count when no two items of the menu share a letter.
        EXPECT_EQ(keys.size(), items) << menu->title().toStdString();
    }

    QStringList buttons;
    // An action with a button gives a QToolButton. For a separator the cast yields null, and the
    // list records "-" in its place.
    for (QAction* action : Named<QToolBar>(*FWindow, "ToolBar1").actions()) {
        auto* button = qobject_cast<QToolButton*>(Named<QToolBar>(*FWindow, "ToolBar1").widgetForAction(action));
        buttons.append(button ? button->text() : QStringLiteral("-"));
    }
    EXPECT_EQ(buttons, (QStringList{"Open...", "Save", "Save As...", "Test Grab...", "Uncheck All", "-", "Channel Info",
                                    "DMS EPG", "XMLTV EPG", "-", "Grab DVB", "Grab MHW", "Grab Extern"}));

    // Radio groups, each with its first choice on.
    for (QAction* first : {Act("actViewChannelInfo"), Act("actGrabDVB"), Act("actViewFromNow")}) {
        // Asserted first, so the checks below never dereference a null group.
        ASSERT_NE(first->actionGroup(), nullptr);
        EXPECT_TRUE(first->actionGroup()->isExclusive());
        EXPECT_EQ(first->actionGroup()->checkedAction(), first);
    }
    // A hint "short|long": the tool tip and the status bar's text.
    EXPECT_EQ(Act("actExit")->toolTip(), QStringLiteral("Exit"));
    EXPECT_EQ(Act("actExit")->statusTip(), QStringLiteral("Quits the application"));
    EXPECT_EQ(Act("actFileOpen")->statusTip(), QStringLiteral("Opens an existing file in work folder"));
    // Ctrl+V is Save As here; the key test further down shows the filter box keeps it for pasting.
    EXPECT_EQ(Act("actFileSaveAs")->shortcut(), QKeySequence(QStringLiteral("Ctrl+V")));
    EXPECT_EQ(Act("actFocusMainForm")->shortcut(), QKeySequence(QStringLiteral("Ctrl+F12")));
}

TEST_F(MainWindowTest, GermanMenusAndDialogsHaveTheirOwnAccessKeys)
{
    // Held for the whole test, so the window and dialogs made below take their texts while the
    // German locale is in place.
    const TTranslations translations{QLocale(QLocale::German, QLocale::Germany)};
    // Made again: a window takes its texts when it is made.
    FWindow.reset();
    // The window from the fixture was made before the translations, so it is replaced by one made
    // now.
    FWindow = std::make_unique<TfrmMain>(FDocument, FGenres, FSettings, FPlaces, FProgramPlaces, FHttp);
    ASSERT_EQ(MenuBarCaptions(*FWindow), (QStringList{"&Datei", "&Ansicht", "Aus&wahl", "&Optionen", "&Hilfe"}));
    EXPECT_EQ(KeyClashes(MenuBarCaptions(*FWindow)), QStringList());
    // The tree's popup is checked along with the menu bar's menus.
    QList<const QMenu*> menus{&Popup()};
    for (const QAction* menu : FWindow->menuBar()->actions())
        menus.append(menu->menu());
    for (const QMenu* menu : menus)
        EXPECT_EQ(KeyClashes(MenuCaptions(*menu)), QStringList()) << menu->title().toStdString();

    // The dialogs are made directly over an empty connection and channel list; only their texts
    // and access keys are looked at.
    TConnection connection;
    TfrmOptions options(connection, FHttp);
    TChannelManager channels;
    // A callback that does nothing, since no pass over the channels is run here.
    TfrmCheckCategories categories(channels, [](TCheckMode, const QString&, const QStringList&) {}, FPlaces);
    TfrmTaskDialog grab(FPlaces.TaskDialog);
    for (const QWidget* dialog : std::initializer_list<const QWidget*>{&options, &categories, &grab}) {
        EXPECT_EQ(KeyClashes(DialogCaptions(*dialog)), QStringList()) << dialog->windowTitle().toStdString();
        // An empty caption list would pass the clash check by having nothing to check, so a dialog
        // must offer at least one caption.
        EXPECT_FALSE(DialogCaptions(*dialog).isEmpty());
    }
    EXPECT_EQ(options.windowTitle(), QStringLiteral("Optionen"));
    EXPECT_EQ(categories.windowTitle(), QStringLiteral(" Sender nach Kategorien auswählen (Strg+R)"));
    // A temporary box, made only for its title.
    EXPECT_EQ(TAboutBox(QString(), QString()).windowTitle(), QStringLiteral("Über Tvlistor"));
    EXPECT_EQ(FWindow->windowTitle(), QStringLiteral("DVBViewer Media Server XMLTV-EPG-Grabber"));
}

TEST_F(MainWindowTest, TheChosenEpgKindIsTheOneATestGrabFetches)
{
    Loaded();
    Tick({1});
    Act("actGrabMHW")->trigger();
    EXPECT_FALSE(Act("actGrabDVB")->isChecked());
    // Two empty names: both file dialogs are cancelled, and only their titles, which name the
    // chosen kind, are recorded.
    FPrompts.FileNames = {QString(), QString()};
    Act("actTestGrab")->trigger();
    Act("actGrabExtern")->trigger();
    Act("actTestGrab")->trigger();
    ASSERT_EQ(FPrompts.Dialogs.size(), 2);
    EXPECT_EQ(FPrompts.Dialogs[0].Title, QStringLiteral("Grab MHW EPG and save as XMLTV"));
    EXPECT_EQ(FPrompts.Dialogs[1].Title, QStringLiteral("Grab Extern EPG and save as XMLTV"));
}

// A test grab takes the names as the server sent them: a line break in one reaches the XMLTV file
// as a character reference, where a grab file would have to put it on one line.
TEST_F(MainWindowTest, ATestGrabKeepsALineBreakInANameAsAReference)
{
    // A server over the same ten channels, so the grab has something to fetch.
    const TSimServer server({QStringLiteral("--data"), TenChannelsFolder()});
    FSettings.Connection = server.Connection();
    Loaded();
    // The name is changed in the loaded list itself, after loading, so the carriage return and
    // line feed reach the grab unchanged.
    Tree().Channel(Channel(9))->Name = QStringLiteral("Nine\r\nTV");
    Tick({9});
    FPrompts.FileNames = {Path("out.xml")};
    WhenModal<TfrmTaskDialog>([](TfrmTaskDialog& dialog) {
        // Accepted only once the grab has ended, so the file is complete before it is read.
        WhenReady([&dialog] { return !dialog.Running(); }, [&dialog] { dialog.accept(); });
    });
    Act("actTestGrab")->trigger();
    const QByteArray written = ReadBytes(Path("out.xml"));
    // The CR and LF appear as the references 13 and 10, followed by the channel's category and
    // root separated by backslashes.
    EXPECT_TRUE(written.contains("<display-name>Nine&#13;&#10;TV\\Mixed\\Cable</display-name>")) << written.toStdString();
}

// Open, Save As and Test Grab start where the user last chose a file (the settings file keeps it,
// tests/app/SettingsFileTest.cpp); before that, or when that folder is gone, an installed
// program's in the home folder, a portable one's in its program folder, never in /usr/bin.
TEST_F(MainWindowTest, TheFileDialogsOpenInTheFolderLastUsed)
{
    Loaded();
    Tick({1});
    // Cleared so Open asks no unsaved-changes question; the answers list holds none.
    FDocument.ChannelManager().CheckState().SetModified(false);
    // The absolute folder is what the dialogs are expected to receive.
    const QString used = QFileInfo(Path("used/x")).absolutePath();
    ASSERT_TRUE(QDir().mkpath(used));
    const struct {
        const char* name;
        bool installed;
        QString remembered;
        QString expected;
    } cases[] = {
        {"portable, none used", false, {}, FProgramPlaces.ProgramFolder},
        {"installed, none used", true, {}, QDir::homePath()},
        {"installed, the folder used is gone", true, Path("gone"), QDir::homePath()},
        {"portable, one used", false, used, used},
        {"installed, one used", true, used, used},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FProgramPlaces.Installed = c.installed;
        FPlaces.FileDialogFolder = c.remembered;
        FPrompts.Dialogs.clear();
        // Three empty names: each of the three dialogs is cancelled, so none may change the
        // remembered folder.
        FPrompts.FileNames = {QString(), QString(), QString()};
        for (const char* action : {"actFileOpen", "actFileSaveAs", "actTestGrab"})
            Act(action)->trigger();
        ASSERT_EQ(FPrompts.Dialogs.size(), 3);
        for (const TFileDialogRequest& dialog : FPrompts.Dialogs)
            EXPECT_EQ(dialog.Folder, c.expected) << dialog.Title.toStdString();
        EXPECT_EQ(FPlaces.FileDialogFolder, c.remembered) << "a cancelled dialog changes nothing";
    }

    // A file chosen in one dialog makes its folder the next one's.
    FPrompts.Dialogs.clear();
    // Save As takes the file, and Test Grab is then cancelled. This shows that the folder passes
    // from one kind of dialog to another.
    FPrompts.FileNames = {Path("mine.grab"), QString()};
    Act("actFileSaveAs")->trigger();
    Act("actTestGrab")->trigger();
    ASSERT_EQ(FPrompts.Dialogs.size(), 2);
    EXPECT_EQ(FPrompts.Dialogs[1].Folder, QFileInfo(Path("mine.grab")).absolutePath());
    EXPECT_EQ(FPlaces.FileDialogFolder, QFileInfo(Path("mine.grab")).absolutePath());
}

TEST_F(MainWindowTest, HelpOpensTheGuideBesideTheProgram)
{
    // Every file address the program asks to open lands in this object instead of a viewer.
    const TOpenedUrls opened(QStringLiteral("file"));
    Act("actHelp")->trigger();
    EXPECT_EQ(opened.Urls, QList<QUrl>{QUrl::fromLocalFile(ProgramFolder() + QStringLiteral("Tvlistor.html"))});
    EXPECT_TRUE(FPrompts.Errors.isEmpty());
}

TEST_F(MainWindowTest, ShowsTheLoadedListWithTheFirstRootOpenAndNothingTicked)
{
    // Before it is shown the window still has its built-in caption; the check after showing
    // expects InitialMainCaption.
    EXPECT_EQ(FWindow->windowTitle(), QStringLiteral("DVBViewer Media Server XMLTV EPG grabber"));
    Loaded();

    ASSERT_EQ(Tree().rowCount(), 2);
    EXPECT_EQ(Root(0).data().toString(), QStringLiteral("Sat"));
    EXPECT_EQ(Root(1).data().toString(), QStringLiteral("Cable"));
    EXPECT_EQ(Category(0, 1).data().toString(), QStringLiteral("Sports"));
    EXPECT_EQ(Channel(3).data().toString(), QStringLiteral("[3] Three Pay TV"));
    // The name holds a backslash and an n as two characters, and the tree shows them as they are.
    EXPECT_EQ(Channel(9).data().toString(), QStringLiteral("[9] Nine = TV\\n"));
    EXPECT_TRUE(View().isExpanded(Root(0)));
    EXPECT_TRUE(View().isExpanded(Category(0, 0)));
    EXPECT_TRUE(View().isExpanded(Category(0, 1)));
    EXPECT_FALSE(View().isExpanded(Root(1)));
    // The first root is selected at the start, so the preview line has a subject.
    EXPECT_EQ(View().SelectedNode(), Root(0));
    EXPECT_TRUE(TickedChannels().isEmpty());
    EXPECT_EQ(Status(), QStringLiteral("Checked: 0"));
    EXPECT_FALSE(Modified());
    // The start-up names the caption once it loads the list; a window given its list keeps it.
    EXPECT_EQ(FWindow->windowTitle(), InitialMainCaption());
    // Roots and categories carry no check box.
    EXPECT_TRUE(View().StateImageRect(Root(0)).isEmpty());
    EXPECT_TRUE(View().StateImageRect(Category(0, 0)).isEmpty());
    EXPECT_FALSE(View().StateImageRect(Channel(1)).isEmpty());
    EXPECT_TRUE(FPrompts.Errors.isEmpty());
}

TEST_F(MainWindowTest, AClickOnTheCheckBoxTogglesAndAClickOnTheTextShowsTheChannel)
{
    Loaded();
    // A click on the box both ticks the channel and selects it, but the pane stays empty.
    ClickStateImage(Channel(2));
    EXPECT_EQ(TickedChannels(), QList<int>{2});
    EXPECT_EQ(Status(), QStringLiteral("Checked: 1"));
    EXPECT_TRUE(Modified());
    EXPECT_EQ(View().SelectedNode(), Channel(2));
    // The check box only toggles; the pane stays as it was.
    EXPECT_TRUE(Pane().toPlainText().isEmpty());

    ClickText(Channel(3));
    EXPECT_EQ(TickedChannels(), QList<int>{2});
    EXPECT_EQ(View().SelectedNode(), Channel(3));
    // A click on the text shows the channel's info, which starts with its id and name.
    EXPECT_TRUE(Pane().toPlainText().startsWith(QStringLiteral("5764608346829300003|Three Pay TV")));

    ClickStateImage(Channel(2));
    EXPECT_TRUE(TickedChannels().isEmpty());
    EXPECT_EQ(Status(), QStringLiteral("Checked: 0"));
    EXPECT_TRUE(Modified());
}

TEST_F(MainWindowTest, SpaceF12AndShiftArrowsToggleChannelsOnly)
{
    Loaded();
    // On the root and a category nothing changes, while Shift+Down still moves on.
    Select(Root(0));
    // Space and F12 on a root do nothing, since roots carry no box.
    QTest::keyClick(&View(), Qt::Key_Space);
    QTest::keyClick(&View(), Qt::Key_F12);
    // From the root, two Shift+Down presses pass over the root and the category, which cannot be
    // ticked, and reach channel 1 with nothing ticked.
    QTest::keyClick(&View(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(View().SelectedNode(), Category(0, 0));
    QTest::keyClick(&View(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(View().SelectedNode(), Channel(1));
    EXPECT_EQ(Checked(), 0);
    EXPECT_FALSE(Modified());
    EXPECT_EQ(Status(), QStringLiteral("Checked: 0"));

    // Shift toggles the node it leaves, so holding it ticks one channel after the other.
    QTest::keyClick(&View(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&View(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(View().SelectedNode(), Channel(3));
    // Traced: leaving 1 ticks it, leaving 2 ticks it, and going back up from 3 ticks 3, ending on
    // channel 2 with {1, 2, 3} ticked.
    QTest::keyClick(&View(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(View().SelectedNode(), Channel(2));
    EXPECT_EQ(TickedChannels(), (QList<int>{1, 2, 3}));

    // Space acts on the selected channel 2, so it is unticked.
    QTest::keyClick(&View(), Qt::Key_Space);
    EXPECT_EQ(TickedChannels(), (QList<int>{1, 3}));
    Select(Channel(4));
    QTest::keyClick(&View(), Qt::Key_F12);
    EXPECT_EQ(TickedChannels(), (QList<int>{1, 3, 4}));
    // Ctrl+F12 belongs to the window.
    QTest::keyClick(&View(), Qt::Key_F12, Qt::ControlModifier);
    EXPECT_EQ(TickedChannels(), (QList<int>{1, 3, 4}));
    EXPECT_EQ(Status(), QStringLiteral("Checked: 3"));
}

TEST_F(MainWindowTest, ReleasingAMovingKeyShowsTheChannelLeftAndRightDoNot)
{
    Loaded();
    Select(Channel(1));
    // Right on a channel, which has no children, neither moves nor shows anything.
    QTest::keyClick(&View(), Qt::Key_Right);
    EXPECT_TRUE(Pane().toPlainText().isEmpty());
    QTest::keyClick(&View(), Qt::Key_Down);
    EXPECT_TRUE(Pane().toPlainText().startsWith(QStringLiteral("5764608346829300002|Two Radio\n")));
    // A root keeps the pane as it is.
    QTest::keyClick(&View(), Qt::Key_Home);
    EXPECT_TRUE(Pane().toPlainText().startsWith(QStringLiteral("5764608346829300002|Two Radio\n")));
}

TEST_F(MainWindowTest, ARightClickSelectsTheNodeBeforeTheMenuOpens)
{
    Loaded();
    const QRect rect = View().visualRect(Channel(5));
    // The event is sent to the viewport itself, as a mouse right-click would deliver it.
    QContextMenuEvent event(QContextMenuEvent::Mouse, rect.center(), View().viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(View().viewport(), &event);
    EXPECT_EQ(View().SelectedNode(), Channel(5));
    EXPECT_TRUE(Popup().isVisible());
    // Hidden so the popup does not stay open into the next test.
    Popup().hide();
    EXPECT_EQ(Checked(), 0);
}

TEST_F(MainWindowTest, InvertCheckingTurnsThreeOfTenIntoSeven)
{
    Loaded();
    // 1, 5 and 8 ticked; inverting them leaves the other seven.
    Tick({1, 5, 8});
    Act("actInvertChecking")->trigger();
    EXPECT_EQ(TickedChannels(), (QList<int>{2, 3, 4, 6, 7, 9, 10}));
    EXPECT_EQ(Status(), QStringLiteral("Checked: 7"));
    EXPECT_TRUE(FPrompts.Questions.isEmpty());
    // Roots and categories are still without a mark.
    EXPECT_FALSE(IsNodeChecked(Root(0)));
    EXPECT_FALSE(IsNodeChecked(Category(1, 0)));
}

TEST_F(MainWindowTest, CheckAllAndUncheckAllAskFirstAndOnlyYesGoesOn)
{
    Loaded();
    Tick({4});
    // The scripted answers are used in order; this one answers the question with No.
    FPrompts.Answers = {false};
    Act("actCheckAll")->trigger();
    EXPECT_EQ(TickedChannels(), QList<int>{4});
    FPrompts.Answers = {true};
    Act("actCheckAll")->trigger();
    EXPECT_EQ(Checked(), 10);
    EXPECT_EQ(Status(), QStringLiteral("Checked: 10"));

    FPrompts.Answers = {false};
    Act("actUncheckAll")->trigger();
    EXPECT_EQ(Checked(), 10);
    FPrompts.Answers = {true};
    Act("actUncheckAll")->trigger();
    EXPECT_TRUE(TickedChannels().isEmpty());
    EXPECT_EQ(Status(), QStringLiteral("Checked: 0"));
    EXPECT_EQ(FPrompts.Questions, (QStringList{QStringLiteral("Are you sure you want to check all channels?"),
                                               QStringLiteral("Are you sure you want to check all channels?"),
                                               QStringLiteral("Are you sure you want to uncheck all channels?"),
                                               QStringLiteral("Are you sure you want to uncheck all channels?")}));
}

TEST_F(MainWindowTest, SaveAsOpenAndSaveKeepTheTickedChannelsByteForByte)
{
    Loaded();
    // Channel 10 shares the EPG id of 1: one line, at the first one's place, with the last one's name.
    Tick({1, 2, 9, 10});
    // Keys stand in ascending id order. Each value is name, category and root separated by
    // backslashes, and lines end in CR LF with a blank line at the end. Channel 10 shares 1's id,
    // so the first line carries its name "One TV again".
    const QByteArray expected = bom
        + "[Channels]\r\n"
          "562954315180001=One TV again\\Mixed\\Cable\r\n"
          "562954315180002=Two Radio\\News\\Sat\r\n"
          "562954315180009=Nine = TV\\n\\Mixed\\Cable\r\n"
          "\r\n";
    const QString name = Path("mine.grab");
    FPrompts.FileNames = {name};
    Act("actFileSaveAs")->trigger();
    ASSERT_EQ(FPrompts.Dialogs.size(), 1);
    EXPECT_EQ(FPrompts.Dialogs[0].Title, QStringLiteral("Save checked channels as grab file"));
    // No folder has been used yet and the fixture's program is portable, so the dialog opens in
    // the program folder.
    EXPECT_EQ(FPrompts.Dialogs[0].Folder, ProgramFolder());
    EXPECT_EQ(FPrompts.Dialogs[0].Filter, QStringLiteral("Grab file (*.grab)"));
    EXPECT_EQ(FPrompts.Dialogs[0].DefaultSuffix, QStringLiteral("grab"));
    EXPECT_EQ(ReadBytes(name), expected);
    EXPECT_FALSE(Modified());
    EXPECT_EQ(FDocument.FileName(), name);

    // Right after a save, opening asks nothing.
    Tick({2, 3});
    // Ticks are now {1, 3, 9, 10}, marked unmodified so Open asks nothing. Opening the file brings
    // back {1, 2, 9, 10}.
    FDocument.ChannelManager().CheckState().SetModified(false);
    FPrompts.FileNames = {name};
    Act("actFileOpen")->trigger();
    EXPECT_TRUE(FPrompts.Questions.isEmpty());
    EXPECT_EQ(FPrompts.Dialogs[1].Title, QStringLiteral("Open grab file"));
    EXPECT_EQ(FPrompts.Dialogs[1].Folder, QFileInfo(name).absolutePath()) << "the folder last used";
    EXPECT_EQ(TickedChannels(), (QList<int>{1, 2, 9, 10}));
    EXPECT_EQ(Status(), QStringLiteral("Checked: 4"));
    EXPECT_FALSE(Modified());
    EXPECT_FALSE(Act("actFileSave")->isEnabled());

    // A change and its undoing still count as a change.
    Tick({5, 5});
    ASSERT_TRUE(Act("actFileSave")->isEnabled());
    // Removing the file first shows that Save really writes it again rather than leaving an old
    // one.
    QFile::remove(name);
    Act("actFileSave")->trigger();
    EXPECT_EQ(ReadBytes(name), expected);
    EXPECT_FALSE(Act("actFileSave")->isEnabled());
}

TEST_F(MainWindowTest, SaveAsAsksBeforeReplacingAFile)
{
    Loaded();
    Tick({6});
    const QString name = Path("old.grab");
    WriteBytes(name, "keep me");
    FPrompts.FileNames = {name};
    // No to the overwrite question: the file, the document's name and the modified flag all stay.
    FPrompts.Answers = {false};
    Act("actFileSaveAs")->trigger();
    EXPECT_EQ(FPrompts.Questions, QStringList{QStringLiteral("File ") + name + QStringLiteral(" exists! Overwrite?")});
    EXPECT_EQ(ReadBytes(name), QByteArray("keep me"));
    EXPECT_TRUE(FDocument.FileName().isEmpty());
    EXPECT_TRUE(Modified());

    FPrompts.FileNames = {name};
    FPrompts.Answers = {true};
    Act("actFileSaveAs")->trigger();
    // Only channel 6 is ticked, so the file has one line.
    EXPECT_EQ(ReadBytes(name), bom + "[Channels]\r\n562954315180006=Six Fav Radio\\Sports\\Sat\r\n\r\n");

    // A cancelled dialog changes nothing.
    FPrompts.FileNames = {QString()};
    Act("actFileSaveAs")->trigger();
    EXPECT_EQ(FDocument.FileName(), name);
}

TEST_F(MainWindowTest, AskAboutUnsavedChangesOnlyWhileSomethingIsTicked)
{
    Loaded();
    const QString name = Path("a.grab");
    WriteBytes(name, bom + "[Channels]\r\n562954315180007=x\r\n");

    // Changed, but nothing ticked: nothing to lose.
    Tick({3, 3});
    EXPECT_TRUE(Modified());
    FPrompts.FileNames = {name};
    // The file ticks only channel 7, whose id ends in 7, and replaces the earlier ticks.
    Act("actFileOpen")->trigger();
    EXPECT_TRUE(FPrompts.Questions.isEmpty());
    EXPECT_EQ(TickedChannels(), QList<int>{7});

    Tick({1});
    // Now 1 is ticked and the list changed, so Open asks first; No keeps {1, 7}.
    FPrompts.Answers = {false};
    Act("actFileOpen")->trigger();
    EXPECT_EQ(FPrompts.Questions, QStringList{QStringLiteral("Changes are not saved!!! Load anyway?")});
    EXPECT_EQ(TickedChannels(), (QList<int>{1, 7}));

    FPrompts.Answers = {false};
    // close() returns false when the question is answered No, and the window stays up.
    EXPECT_FALSE(FWindow->close());
    EXPECT_EQ(FPrompts.Questions.last(), QStringLiteral("Changes are not saved!!! Exit anyway?"));
    EXPECT_TRUE(FWindow->isVisible());

    // Unticking the last ticked channel lets the window close without a question.
    Tick({1, 7});
    const qsizetype asked = FPrompts.Questions.size();
    // Created before close so the one signal sent when the window closes is counted.
    QSignalSpy terminate(FWindow.get(), &TfrmMain::Terminate);
    EXPECT_TRUE(FWindow->close());
    EXPECT_EQ(FPrompts.Questions.size(), asked);
    EXPECT_EQ(terminate.count(), 1);
}

// Every question is about throwing something away, so Enter (the default button) keeps it.
TEST_F(MainWindowTest, EveryQuestionDefaultsToNo)
{
    Loaded();
    Tick({2});
    const struct {
        const char* action;
        const char* question;
    } cases[] = {
        {"actExit", "Changes are not saved!!! Exit anyway?"},
        {"actFileOpen", "Changes are not saved!!! Load anyway?"},
        {"actUncheckAll", "Are you sure you want to uncheck all channels?"},
        {"actCheckAll", "Are you sure you want to check all channels?"},
    };
    // The real boxes, for their buttons; the script's prompts come back after the loop.
    const auto scripted = qScopeGuard([previous = SetPrompts(nullptr)] { SetPrompts(previous); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        QString asked;
        bool noIsDefault = false;
        WhenModal<QMessageBox>([&](QMessageBox& box) {
            asked = box.text();
            noIsDefault = box.defaultButton() == box.button(QMessageBox::No);
            // Return presses the default button. If that were Yes, the window would close or the
            // ticks would change, and the checks below would fail.
            QTest::keyClick(&box, Qt::Key_Return);
        });
        Act(c.action)->trigger();
        EXPECT_EQ(asked, QString::fromUtf8(c.question));
        EXPECT_TRUE(noIsDefault);
        EXPECT_TRUE(FWindow->isVisible());
        // Each case leaves the single tick on 2, so the next case meets the same state.
        EXPECT_EQ(TickedChannels(), QList<int>{2});
    }
}

TEST_F(MainWindowTest, ExitClosesAfterYes)
{
    Loaded();
    Tick({2});
    FPrompts.Answers = {true};
    // Yes to the unsaved-changes question lets Exit close the window.
    Act("actExit")->trigger();
    EXPECT_FALSE(FWindow->isVisible());
    EXPECT_EQ(FPrompts.Questions, QStringList{QStringLiteral("Changes are not saved!!! Exit anyway?")});
}

TEST_F(MainWindowTest, SaveSaveAsUncheckAllAndTestGrabNeedATickedChannel)
{
    const auto enabled = [this] {
        return QList<bool>{Act("actFileSave")->isEnabled(), Act("actFileSaveAs")->isEnabled(),
                           Act("actUncheckAll")->isEnabled(), Act("actTestGrab")->isEnabled()};
    };
    Loaded();
    // Nothing ticked: all four commands are off.
    EXPECT_EQ(enabled(), (QList<bool>{false, false, false, false}));
    Tick({4});
    // No file name yet: Save waits for Save As.
    EXPECT_EQ(enabled(), (QList<bool>{false, true, true, true}));
    FPrompts.FileNames = {Path("b.grab")};
    Act("actFileSaveAs")->trigger();
    // Right after saving, the list is unmodified, so Save stays off though a name exists.
    EXPECT_EQ(enabled(), (QList<bool>{false, true, true, true}));
    Tick({5});
    // A new tick makes the named file modified, so Save comes on.
    EXPECT_EQ(enabled(), (QList<bool>{true, true, true, true}));
    Tick({4, 5});
    // Unticking both leaves nothing ticked, so all four go off even though the list is modified.
    EXPECT_EQ(enabled(), (QList<bool>{false, false, false, false}));

    // EPG Status needs a channel selected; the player stays off in this build.
    Select(Category(0, 0));
    EXPECT_FALSE(Act("actEPGStatus")->isEnabled());
    Select(Channel(1));
    EXPECT_TRUE(Act("actEPGStatus")->isEnabled());
    EXPECT_FALSE(Act("actTune")->isEnabled());
}

TEST_F(MainWindowTest, TheCaptionNamesAFileInTheProgramFolderByNameAlone)
{
    Loaded();
    Tick({1});
    // The process id in the name keeps two runs at once in the same program folder from using one
    // file.
    const QString inside = ProgramFolder() + QStringLiteral("caption-%1.grab").arg(QCoreApplication::applicationPid());
    FPrompts.FileNames = {inside};
    Act("actFileSaveAs")->trigger();
    // Removed at once, as it lies in the program folder; the caption was set by the save and
    // stays.
    QFile::remove(inside);
    EXPECT_EQ(FWindow->windowTitle(), QStringLiteral("DVBViewer Media Service XMLTV EPG grabber - %1 - [caption-%2.grab] (Ctrl+F12)")
                                          .arg(ProgramVersion)
                                          .arg(QCoreApplication::applicationPid()));

    const QString outside = Path("elsewhere.grab");
    FPrompts.FileNames = {outside};
    Act("actFileSaveAs")->trigger();
    // A file outside the program folder is named by its full path.
    EXPECT_EQ(FWindow->windowTitle(),
              QStringLiteral("DVBViewer Media Service XMLTV EPG grabber - ") + ProgramVersion + QStringLiteral(" - [") + outside + QStringLiteral("] (Ctrl+F12)"));
}

TEST_F(MainWindowTest, ABadKeyInAnOpenedFileChangesNothing)
{
    Loaded();
    Tick({3});
    const QString name = Path("bad.grab");
    // "abc" is not a number, so the whole open fails: ticks, modified flag, file name and caption
    // all stay as they were.
    WriteBytes(name, bom + "[Channels]\r\n562954315180001=One\r\nabc=x\r\n");
    // Yes to the unsaved-changes question, so the file is really read.
    FPrompts.Answers = {true};
    FPrompts.FileNames = {name};
    const QString caption = FWindow->windowTitle();
    Act("actFileOpen")->trigger();
    EXPECT_EQ(FPrompts.Errors, QStringList{QStringLiteral("''abc'' is not a valid integer value.")});
    EXPECT_EQ(TickedChannels(), QList<int>{3});
    EXPECT_TRUE(Modified());
    EXPECT_TRUE(FDocument.FileName().isEmpty());
    EXPECT_EQ(FWindow->windowTitle(), caption);
}

TEST_F(MainWindowTest, AFileThatCannotBeWrittenKeepsNameAndChanges)
{
    Loaded();
    Tick({3});
    // The folder does not exist, so creating the file fails and the document keeps no name.
    const QString name = Path("missing-folder/c.grab");
    FPrompts.FileNames = {name};
    Act("actFileSaveAs")->trigger();
    ASSERT_EQ(FPrompts.Errors.size(), 1);
    EXPECT_TRUE(FPrompts.Errors[0].startsWith(QStringLiteral("Cannot create file \"") + name)) << FPrompts.Errors[0].toStdString();
    EXPECT_TRUE(FDocument.FileName().isEmpty());
    EXPECT_TRUE(Modified());
}

TEST_F(MainWindowTest, ExpandAndCollapseActOnlyWhileTheTreeHasTheFocus)
{
    Loaded();
    FWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
    // With the focus in the pane, the tree's expand command does nothing.
    Pane().setFocus();
    Act("actExpandTreeView")->trigger();
    EXPECT_FALSE(View().isExpanded(Root(1)));

    View().setFocus();
    ASSERT_TRUE(View().hasFocus());
    // With the tree focused, every branch opens, including the Cable root and its category.
    Act("actExpandTreeView")->trigger();
    EXPECT_TRUE(View().isExpanded(Root(1)));
    EXPECT_TRUE(View().isExpanded(Category(1, 0)));
    Act("actCollapseTreeView")->trigger();
    EXPECT_FALSE(View().isExpanded(Root(0)));
    EXPECT_FALSE(View().isExpanded(Category(0, 0)));
}

TEST_F(MainWindowTest, GeometryComesFromTheSettingsAndGoesBackWhenHidden)
{
    // The braces fill Left, Top, then the height 500 before the width 700, as the size check below
    // shows.
    FPlaces.Main = {30, 40, 500, 700};
    FPlaces.ChannelTreeWidth = 250;
    Loaded();
    // Waited for so the window system has applied position and size before they are read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FWindow.get()));
    EXPECT_EQ(FWindow->pos(), QPoint(30, 40));
    EXPECT_EQ(FWindow->size(), QSize(700, 500));
    EXPECT_EQ(View().width(), 250);

    FWindow->resize(800, 600);
    FWindow->move(60, 70);
    // Closing writes the window's place back to FPlaces.
    ASSERT_TRUE(FWindow->close());
    EXPECT_EQ(FPlaces.Main.Left, 60);
    EXPECT_EQ(FPlaces.Main.Top, 70);
    EXPECT_EQ(FPlaces.Main.ClientWidth, 800);
    EXPECT_EQ(FPlaces.Main.ClientHeight, 600);
    // A wider window widens the preview pane, not the tree.
    EXPECT_EQ(FPlaces.ChannelTreeWidth, 250);
}

// The player on a private session bus: F9 tells it the selected channel's number; the action
// follows the player and the selection within the timer's half second.
TEST_F(MainWindowTest, TuneFollowsThePlayerAndTheSelectionAndSendsTheChannelNumber)
{
    // A bus of this test's own, so the simulated player and the window's watcher meet nowhere
    // else.
    const TPrivateSessionBus bus;
    Loaded();
    FWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
    Select(Channel(3));
    // One whole poll after the selection, so the disabled action means no player was found, not
    // that no poll has run yet.
    ASSERT_TRUE(NextPoll());
    EXPECT_FALSE(Act("actTune")->isEnabled()) << "no player yet";

    TPlayerSim player;
    EXPECT_TRUE(QTest::qWaitFor([this] { return Act("actTune")->isEnabled(); }, 5000));
    View().setFocus();
    QTest::keyClick(FWindow.get(), Qt::Key_F9);
    // The channel number sent is the fixture's number of the selected channel.
    EXPECT_EQ(player.NextLine(), "CurrentChannelNr=3");

    // A category has no channel number, so Tune goes off, and the F9 below sends nothing.
    Select(Category(0, 0));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Act("actTune")->isEnabled(); }, 5000));
    QTest::keyClick(FWindow.get(), Qt::Key_F9);
    Act("actTune")->trigger(); // a disabled action runs nothing
    Select(Channel(2));
    EXPECT_TRUE(QTest::qWaitFor([this] { return Act("actTune")->isEnabled(); }, 5000));
    QTest::keyClick(FWindow.get(), Qt::Key_F9);
    // Reading 2 as the next line shows no line was sent for the category in between.
    EXPECT_EQ(player.NextLine(), "CurrentChannelNr=2") << "nothing was sent for the category";
    player.Stop();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Act("actTune")->isEnabled(); }, 5000));
    EXPECT_TRUE(FPrompts.Errors.isEmpty());
}

TEST_F(MainWindowTest, WithoutASessionBusTuneStaysDisabledAndNothingComplains)
{
    // The variables that lead to a session bus are held by these guards for the whole test, so the
    // watcher finds no bus.
    const TScopedEnvironment noBus("DBUS_SESSION_BUS_ADDRESS");
    const TScopedEnvironment noRuntimeFolder("XDG_RUNTIME_DIR");
    Loaded();
    Select(Channel(3));
    ASSERT_TRUE(NextPoll());
    // Two polls, so at least one whole look at the missing bus follows the selection; an error
    // from it would be in Errors.
    ASSERT_TRUE(NextPoll());
    EXPECT_FALSE(Act("actTune")->isEnabled());
    EXPECT_TRUE(FPrompts.Errors.isEmpty());
}

TEST_F(MainWindowTest, TheFilterShowsMatchingChannelsLeavesMarksAndCountsAndEscEmptiesIt)
{
    Loaded();
    Tick({1, 6});
    // Cleared so the check below shows that filtering itself does not mark the list modified.
    FDocument.ChannelManager().CheckState().SetModified(false);
    View().collapseAll();
    View().expand(Root(0));
    const auto enabling = [this] {
        return QList<bool>{Act("actFileSave")->isEnabled(), Act("actFileSaveAs")->isEnabled(),
                           Act("actUncheckAll")->isEnabled(), Act("actTestGrab")->isEnabled()};
    };
    // Filtering must leave the enabled commands as they are; they are compared after typing.
    const QList<bool> enabledBefore = enabling();

    // The key in the placeholder brings the focus into the box.
    auto& field = Named<TChannelFilterField>(*FWindow, "edFilter");
    EXPECT_EQ(field.placeholderText(), QStringLiteral("Filter channels by name (Ctrl+L)"));
    Act("actFocusFilter")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&field] { return field.hasFocus(); }));

    // Typed in capitals yet matching the "Radio" channels 2, 4, 6 and 8; to show 8, filtering
    // opens the Cable root.
    QTest::keyClicks(&field, QStringLiteral("RADIO"));
    EXPECT_EQ(ShownChannels(), (QList<int>{2, 4, 6, 8}));
    EXPECT_TRUE(View().isExpanded(Root(1)));
    EXPECT_EQ(TickedChannels(), (QList<int>{1, 6}));
    EXPECT_EQ(Status(), QStringLiteral("Checked: 2"));
    EXPECT_FALSE(Modified());
    EXPECT_EQ(enabling(), enabledBefore);

    // Ticking through the filtered tree is ticking.
    ClickStateImage(Channel(8));
    EXPECT_EQ(TickedChannels(), (QList<int>{1, 6, 8}));
    EXPECT_EQ(Status(), QStringLiteral("Checked: 3"));

    QTest::keyClick(&field, Qt::Key_Escape);
    EXPECT_TRUE(field.text().isEmpty());
    // Before filtering only root 0 was open, with its categories closed, so 1 to 7 stay hidden.
    // The branch of the selected channel 8 is opened, which shows 8, 9 and 10.
    EXPECT_EQ(ShownChannels(), (QList<int>{8, 9, 10}));
    // Opened as before, plus the branch of the selected channel.
    EXPECT_FALSE(View().isExpanded(Category(0, 0)));
    EXPECT_EQ(View().SelectedNode(), Channel(8));
    EXPECT_EQ(TickedChannels(), (QList<int>{1, 6, 8}));
}

TEST_F(MainWindowTest, ACtrlClickOnACheckBoxTogglesAsAClickDoes)
{
    Loaded();
    View().expandAll();
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers()}) {
        // Clicking 2 twice unticks it again, so only 5 remains. Each click moves the selection to
        // its node, with or without Ctrl.
        for (const int number : {2, 2, 5}) {
            const QRect box = View().StateImageRect(Channel(number));
            QTest::mouseClick(View().viewport(), Qt::LeftButton, modifiers, box.center());
            EXPECT_EQ(View().SelectedNode(), Channel(number));
        }
        EXPECT_EQ(TickedChannels(), QList<int>{5});
        // Unticks 5, so the next round starts with nothing ticked.
        ClickStateImage(Channel(5));
    }
    EXPECT_EQ(Status(), QStringLiteral("Checked: 0"));
}

TEST_F(MainWindowTest, OpeningAGrabFileOpensTheBranchesOfItsChannels)
{
    Loaded();
    const QString name = Path("cable.grab");
    // The file ticks channel 9, which lies under the closed Cable root.
    WriteBytes(name, bom + "[Channels]\r\n562954315180009=x\r\n");
    ASSERT_FALSE(View().isExpanded(Root(1)));
    FPrompts.FileNames = {name};
    Act("actFileOpen")->trigger();
    EXPECT_EQ(TickedChannels(), QList<int>{9});
    EXPECT_TRUE(View().isExpanded(Root(1)));
    EXPECT_TRUE(View().isExpanded(Category(1, 0)));
    // Nothing is closed.
    EXPECT_TRUE(View().isExpanded(Root(0)));
}

TEST_F(MainWindowTest, TheLineAboveThePaneSaysWhatItShowsAndWhenTheSelectionIsElsewhere)
{
    Loaded();
    // With a root selected the line names it and has no preview.
    EXPECT_EQ(Header(), QStringLiteral("Root \"Sat\": no preview"));
    ClickText(Channel(3));
    EXPECT_EQ(Header(), QStringLiteral("[3] Three Pay TV \u00b7 Channel Info"));
    // A click on a box selects without showing.
    ClickStateImage(Channel(2));
    // The box click selects 2 but the pane still shows 3, so the line names both.
    EXPECT_EQ(Header(), QStringLiteral("[2] Two Radio: not shown yet; below: [3] Three Pay TV \u00b7 Channel Info"));
    Select(Category(0, 1));
    EXPECT_EQ(Header(), QStringLiteral("Category \"Sports\": no preview; below: [3] Three Pay TV \u00b7 Channel Info"));
    Select(Channel(3));
    EXPECT_EQ(Header(), QStringLiteral("[3] Three Pay TV \u00b7 Channel Info"));
}

// Which command a key reaches with the focus in the tree, the filter box or the pane: the filter
// box keeps the text-editing keys (Ctrl+X cuts, Ctrl+V pastes there), every other key of the
// window works there as everywhere.
TEST_F(MainWindowTest, EveryKeyReachesItsCommandWhereverTheFocusIs)
{
    Loaded();
    FWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
    // Something ticked and no file name yet: Save As and the commands that need a tick are on.
    Tick({4});
    Select(Channel(4));
    // Only which command a key reaches is asked here, not what it does.
    QStringList reached;
    // Only the actions named "act..." are rewired. Their own handlers are cut off, so a key
    // records which command it reached and runs nothing: no dialog opens and Exit closes nothing.
    for (QAction* action : FWindow->findChildren<QAction*>()) {
        if (!action->objectName().startsWith(QLatin1String("act")))
            continue;
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        QObject::connect(action, &QAction::triggered, FWindow.get(),
                         [&reached, action] { reached.append(action->objectName()); });
    }
    auto& field = Named<TChannelFilterField>(*FWindow, "edFilter");
    // A null inFilter means the filter box passes the key on like any other place. An empty one
    // means the box keeps the key and no command may be reached.
    const struct {
        QKeyCombination key;
        const char* command;
        // What the key reaches in the filter box when that differs: nothing, the text's own.
        const char* inFilter;
    } keys[] = {
        {Qt::CTRL | Qt::Key_O, "actFileOpen", nullptr},
        {Qt::CTRL | Qt::Key_V, "actFileSaveAs", ""},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_S, "actFileSaveAs", nullptr},
        // Save on a file without a name is Save As.
        {Qt::CTRL | Qt::Key_S, "actFileSaveAs", nullptr},
        {Qt::CTRL | Qt::Key_B, "actTestGrab", nullptr},
        {Qt::CTRL | Qt::Key_X, "actExit", ""},
        {Qt::CTRL | Qt::Key_Q, "actExit", nullptr},
        {Qt::CTRL | Qt::Key_F, "actViewChannelInfo", nullptr},
        {Qt::CTRL | Qt::Key_E, "actViewDMSEPG", nullptr},
        {Qt::CTRL | Qt::Key_M, "actViewXmltvEPG", nullptr},
        {Qt::CTRL | Qt::Key_G, "actViewGuide", nullptr},
        {Qt::CTRL | Qt::Key_R, "actCheckingByCategoryAndRoot", nullptr},
        {Qt::CTRL | Qt::Key_U, "actUncheckAll", nullptr},
        {QKeyCombination(Qt::Key_F1), "actHelp", nullptr},
        {QKeyCombination(Qt::Key_F4), "actEPGStatus", nullptr},
        {QKeyCombination(Qt::Key_F5), "actRefresh", nullptr},
        {QKeyCombination(Qt::Key_F10), "actFocusMenuBar", nullptr},
        {Qt::CTRL | Qt::Key_F12, "actFocusMainForm", nullptr},
        {Qt::CTRL | Qt::Key_L, "actFocusFilter", nullptr},
    };
    const std::pair<const char*, QWidget*> places[] = {
        {"tree", &View()}, {"filter box", &field}, {"pane", &Pane()}};
    for (const auto& [place, widget] : places) {
        for (const auto& row : keys) {
            // What a key did to the filter text before is undone.
            field.clear();
            // A key may have moved the selection, so it is set back for each key.
            Select(Channel(4));
            widget->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([widget] { return widget->hasFocus(); }));
            reached.clear();
            QTest::keyClick(widget, row.key.key(), row.key.keyboardModifiers());
            const bool inFilter = widget == &field && row.inFilter;
            // For example, Ctrl+X in the filter box expects "" and so an empty list, while in the
            // tree it expects "actExit".
            const QString expected = QLatin1String(inFilter ? row.inFilter : row.command);
            EXPECT_EQ(reached, expected.isEmpty() ? QStringList() : QStringList{expected})
                << place << ": " << QKeySequence(row.key).toString().toStdString();
        }
    }
    // The editing keys acted on the text: Ctrl+X cut the selected text.
    field.setFocus();
    // The text is selected, cut to the clipboard and then pasted back, showing both keys work on
    // the text.
    field.setText(QStringLiteral("Radio"));
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(field.text().isEmpty());
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.text(), QStringLiteral("Radio"));
    field.clear();

    // Once the file has a name, Ctrl+S is Save again.
    FDocument.SaveAs(Path("named.grab"));
    Tick({5});
    View().setFocus();
    reached.clear();
    QTest::keyClick(&View(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(reached, QStringList{"actFileSave"});
}

TEST_F(MainWindowTest, F10AndAltOpenTheMenusShiftF10TheTreesPopup)
{
    Loaded();
    FWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
    QMenu* file = FWindow->menuBar()->actions().at(0)->menu();
    QMenu* view = FWindow->menuBar()->actions().at(1)->menu();
    // F10 opens the File menu from both the tree and the filter box.
    for (QWidget* focus : {static_cast<QWidget*>(&View()), static_cast<QWidget*>(&Named<TChannelFilterField>(*FWindow, "edFilter"))}) {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_F10);
        EXPECT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); })) << focus->objectName().toStdString();
        file->close();
        EXPECT_TRUE(QTest::qWaitFor([file] { return !file->isVisible(); }));
    }
    View().setFocus();
    // Alt+V opens the menu whose title has "&View".
    QTest::keyClick(&View(), Qt::Key_V, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }));
    view->close();

    // The Menu key reaches the tree as a context-menu request from the window system; Shift+F10
    // is the tree's own.
    Select(Channel(3));
    View().setFocus();
    QTest::keyClick(&View(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([this] { return Popup().isVisible(); }));
    // Opened at the selected node.
    EXPECT_TRUE(View().visualRect(Channel(3)).contains(View().viewport()->mapFromGlobal(Popup().pos())));
    Popup().close();
    EXPECT_EQ(View().SelectedNode(), Channel(3));
}

// A click beside the nodes keeps the selection, and what needs one stays available.
TEST_F(MainWindowTest, AClickOnTheBlankPartOfTheTreeKeepsTheSelection)
{
    Loaded();
    View().expandAll();
    ClickText(Channel(9));
    ASSERT_EQ(View().SelectedNode(), Channel(9));
    ASSERT_TRUE(Act("actEPGStatus")->isEnabled());
    // Collapsing the first root leaves empty room at the bottom of the tree, where the click
    // lands.
    View().collapse(Root(0));
    const QPoint blank(View().viewport()->width() / 2, View().viewport()->height() - 3);
    // Asserted so the clicks really hit no node.
    ASSERT_FALSE(View().indexAt(blank).isValid());
    QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, blank);
    // Neither a single nor a double click on empty room may clear the selection.
    QTest::mouseDClick(View().viewport(), Qt::LeftButton, {}, blank);
    EXPECT_EQ(View().SelectedNode(), Channel(9));
    EXPECT_TRUE(Act("actEPGStatus")->isEnabled());
}

// Hovering a command shows its hint as a tool tip; the status bar keeps its three panels.
TEST_F(MainWindowTest, AHintLeavesTheStatusBarsPanels)
{
    Loaded();
    // The action's hint and a status tip are both sent; neither may take over the status bar.
    Act("actFileOpen")->showStatusText(FWindow.get());
    QStatusTipEvent tip(QStringLiteral("Opens an existing file in work folder"));
    QApplication::sendEvent(&View(), &tip);
    EXPECT_TRUE(FWindow->statusBar()->currentMessage().isEmpty());
    QStringList panels;
    // Only the visible labels are the panels the user sees.
    for (const QLabel* panel : FWindow->statusBar()->findChildren<QLabel*>())
        if (panel->isVisible())
            panels.append(panel->text());
    EXPECT_EQ(panels, (QStringList{"Checked: 0", "Shift+Up/Down: Toggle checkboxes", "F1: Help"}));
}

} // namespace

#include "MainWindowTest.moc"
