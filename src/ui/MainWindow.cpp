#include "ui/MainWindow.h"

#include "base/MemIniFile.h"
#include "channels/ChannelListLoad.h"
#include "channels/GrabFile.h"
#include "epg/GrabThread.h"
#include "epg/XmltvGuide.h"
#include "player/DVBViewer.h"
#include "server/VersionProbe.h"
#include "ui/AboutBox.h"
#include "ui/ChannelFilterField.h"
#include "ui/CheckCategories.h"
#include "ui/ErrorBox.h"
#include "ui/Icons.h"
#include "ui/Options.h"
#include "ui/PreviewArea.h"
#include "ui/PreviewPane.h"
#include "ui/Prompts.h"
#include "ui/TaskDialog.h"
#include "ui/WindowGeometry.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString grabFileFilter = QStringLiteral("Grab file (*.grab)");
const QString grabFileSuffix = QStringLiteral("grab");

// A hint "short|long": the short part is the tool tip, the long part goes to the status bar; a
// hint without "|" is both.
void SetHint(QAction* action, const QString& hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

QActionGroup* RadioGroup(QObject* parent, std::initializer_list<QAction*> actions)
{
    auto* group = new QActionGroup(parent);
    for (QAction* action : actions) {
        action->setCheckable(true);
        group->addAction(action);
    }
    (*actions.begin())->setChecked(true);
    return group;
}

} // namespace

QString MainCaption(const QString& grabFileName)
{
    QString caption = QStringLiteral("DVBViewer Media Service XMLTV EPG grabber - ") + ProgramVersion;
    if (!grabFileName.isEmpty())
        caption += QStringLiteral(" - [") + StripProgramFolder(grabFileName) + u']';
    return caption + QStringLiteral(" (Ctrl+F12)");
}

bool HasUnsavedChecks(const TCheckState& state) { return state.Modified() && state.CheckedCount() > 0; }

TActionEnabling ActionEnabling(const TCheckState& state, const QString& grabFileName, bool channelSelected)
{
    const bool anyChecked = state.CheckedCount() > 0;
    TActionEnabling enabling;
    enabling.FileSave = state.Modified() && !grabFileName.isEmpty() && anyChecked;
    enabling.FileSaveAs = anyChecked;
    enabling.UncheckAll = anyChecked;
    enabling.TestGrab = anyChecked;
    enabling.EPGStatus = channelSelected;
    return enabling;
}

TfrmMain::TfrmMain(TSettings& settings, TWindowPlaces& places, QWidget* parent)
    : QMainWindow(parent)
    , FSettings(settings)
    , FConnection(settings.Connection)
    , FPlaces(places)
    , FTreeModel(new TChannelTreeModel(ChannelManager, this))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(InitialMainCaption);

    tvChannels = new TChannelTreeView;
    tvChannels->setObjectName(QStringLiteral("tvChannels"));
    tvChannels->setModel(FTreeModel);
    // The preview's converter reads the genre file once, here.
    reInfo = new TPreviewPane(TMemIniFile(ProgramFolder() + QStringLiteral("EnglishGenres.lng")));
    PreviewArea = new TPreviewArea(reInfo);
    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);

    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    edFilter = new TChannelFilterField(*tvChannels, actFocusFilter->shortcut());
    auto* channelSide = new QWidget;
    auto* channelLayout = new QVBoxLayout(channelSide);
    channelLayout->setContentsMargins(0, 0, 0, 0);
    channelLayout->setSpacing(2);
    channelLayout->addWidget(edFilter);
    channelLayout->addWidget(tvChannels, 1);
    Splitter1->addWidget(channelSide);
    Splitter1->addWidget(PreviewArea);
    // A wider window widens the pane; the tree keeps its width.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    setCentralWidget(Splitter1);
    tvChannels->SetPopupMenu(pmChannels);
    tvChannels->setFocus();

    frmTaskDialog = new TfrmTaskDialog(FPlaces.TaskDialog, this);
    frmCheckCategories = new TfrmCheckCategories(
        ChannelManager,
        [this](TCheckMode mode, const QString& root, const QStringList& categories) {
            Root = root;
            TickedCategories = categories;
            const auto forget = qScopeGuard([this] { TickedCategories.clear(); });
            ChangeAllChecking(mode);
        },
        FPlaces, this);

    connect(&ChannelManager.CheckState(), &TCheckState::Changed, this, [this] {
        ShowCheckedCount();
        UpdateActionStates();
    });
    connect(tvChannels, &TChannelTreeView::ChannelInfoRequested, this,
            [this] { RunCommand([this] { UpdateChannelInfoAndWindows(); }); });
    connect(tvChannels->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { PreviewArea->Header()->SetSelected(tvChannels->SelectedNode()); });

    tiEnabled = new QTimer(this);
    tiEnabled->setInterval(500);
    connect(tiEnabled, &QTimer::timeout, this, &TfrmMain::tiEnabledTimer);
    tiEnabled->start();
    tiEnabledTimer();
}

TfrmMain::~TfrmMain() = default;

QAction* TfrmMain::NewAction(const char* name, const QString& caption, const QKeySequence& shortcut, const QString& hint)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    // Tool-bar buttons show the caption as it stands, dots included.
    action->setIconText(caption);
    action->setShortcut(shortcut);
    // The shortcuts work from the check-by-category window too, so Ctrl+R and Ctrl+F12 switch
    // between the two.
    action->setShortcutContext(Qt::ApplicationShortcut);
    if (!hint.isEmpty())
        SetHint(action, hint);
    addAction(action);
    return action;
}

void TfrmMain::OnTriggered(QAction* action, void (TfrmMain::*handler)())
{
    connect(action, &QAction::triggered, this, [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
}

void TfrmMain::CreateActions()
{
    actFileOpen = NewAction("actFileOpen", QStringLiteral("Open..."), QKeySequence(QStringLiteral("Ctrl+O")),
                            QStringLiteral("Opens an existing file in work folder"));
    actFileSaveAs = NewAction("actFileSaveAs", QStringLiteral("Save As..."), QKeySequence(QStringLiteral("Ctrl+V")),
                              QStringLiteral("Saves the file in work folder with a new name"));
    actFileSave = NewAction("actFileSave", QStringLiteral("Save"), QKeySequence(QStringLiteral("Ctrl+S")),
                            QStringLiteral("Saves the file in work folder with current name"));
    actTestGrab = NewAction("actTestGrab", QStringLiteral("Test Grab..."), QKeySequence(QStringLiteral("Ctrl+B")),
                            QStringLiteral("Grab checked to an XMLTV File"));
    actExit = NewAction("actExit", QStringLiteral("Exit"), QKeySequence(QStringLiteral("Ctrl+X")),
                        QStringLiteral("Exit|Quits the application"));
    actViewChannelInfo = NewAction("actViewChannelInfo", QStringLiteral("Channel Info"),
                                   QKeySequence(QStringLiteral("Ctrl+F")),
                                   QStringLiteral("View detailed channel information"));
    actViewDMSEPG = NewAction("actViewDMSEPG", QStringLiteral("DVBViewer Media Server EPG"),
                              QKeySequence(QStringLiteral("Ctrl+E")),
                              QStringLiteral("View Selected DVBViewer Media Server XML EPG"));
    actViewXmltvEPG = NewAction("actViewXmltvEPG", QStringLiteral("XMLTV EPG"), QKeySequence(QStringLiteral("Ctrl+M")),
                                QStringLiteral("View Selected (DVB/MHW/Extern) as XMLTV"));
    actViewGuide = NewAction("actViewGuide", QStringLiteral("Guide"), QKeySequence(QStringLiteral("Ctrl+G")),
                             QStringLiteral("View Selected (DVB/MHW/Extern) as a table of programmes"));
    actGrabDVB = NewAction("actGrabDVB", QStringLiteral("Grab/Preview DVB EPG"), {},
                           QStringLiteral("View DVBViewer Media Server DVB EPG"));
    actGrabMHW = NewAction("actGrabMHW", QStringLiteral("Grab/Preview MHW EPG"), {},
                           QStringLiteral("View DVBViewer Media Server MHW EPG"));
    actGrabExtern = NewAction("actGrabExtern", QStringLiteral("Grab/Preview Extern EPG"), {},
                              QStringLiteral("View DVBViewer Media Server Extern EPG"));
    actViewFromNow = NewAction("actViewFromNow", QStringLiteral("View EPG from now and forward"));
    actViewAll = NewAction("actViewAll", QStringLiteral("View all EPG"));
    actCheckingByCategoryAndRoot = NewAction("actCheckingByCategoryAndRoot", QStringLiteral("By Root and Category..."),
                                             QKeySequence(QStringLiteral("Ctrl+R")));
    actUncheckAll = NewAction("actUncheckAll", QStringLiteral("Uncheck All"), QKeySequence(QStringLiteral("Ctrl+U")),
                              QStringLiteral("Unchecks all channels"));
    actCheckAll = NewAction("actCheckAll", QStringLiteral("Check All"));
    actInvertChecking = NewAction("actInvertChecking", QStringLiteral("Invert Checking"));
    actExpandTreeView = NewAction("actExpandTreeView", QStringLiteral("Expand TreeView"));
    actCollapseTreeView = NewAction("actCollapseTreeView", QStringLiteral("Collapse TreeView"));
    actTune = NewAction("actTune", QStringLiteral("Tune DVBViewer"), QKeySequence(QStringLiteral("F9")));
    actEPGStatus = NewAction("actEPGStatus", QStringLiteral("EPG Status"), QKeySequence(QStringLiteral("F4")));
    actSettings = NewAction("actSettings", QStringLiteral("Settings..."));
    actHelp = NewAction("actHelp", QStringLiteral("Help..."), QKeySequence(QStringLiteral("F1")));
    actAbout = NewAction("actAbout", QStringLiteral("About..."));
    actFocusMainForm = NewAction("actFocusMainForm", QString(), QKeySequence(QStringLiteral("Ctrl+F12")));
    actFocusFilter = NewAction("actFocusFilter", QString(), QKeySequence(QStringLiteral("Ctrl+L")));

    RadioGroup(this, {actViewChannelInfo, actViewDMSEPG, actViewXmltvEPG, actViewGuide});
    RadioGroup(this, {actGrabDVB, actGrabMHW, actGrabExtern});
    RadioGroup(this, {actViewFromNow, actViewAll});

    actFileOpen->setIcon(SvgIcon(QStringLiteral("open")));
    actFileSave->setIcon(SvgIcon(QStringLiteral("save")));
    actFileSaveAs->setIcon(SvgIcon(QStringLiteral("save-as")));
    actTestGrab->setIcon(SvgIcon(QStringLiteral("test-grab")));
    actUncheckAll->setIcon(SvgIcon(QStringLiteral("uncheck-all")));
    actViewChannelInfo->setIcon(SvgIcon(QStringLiteral("channel-info")));
    actViewDMSEPG->setIcon(SvgIcon(QStringLiteral("dms-epg")));
    actViewXmltvEPG->setIcon(SvgIcon(QStringLiteral("xmltv-epg")));
    actGrabDVB->setIcon(SvgIcon(QStringLiteral("grab-dvb")));
    actGrabMHW->setIcon(SvgIcon(QStringLiteral("grab-mhw")));
    actGrabExtern->setIcon(SvgIcon(QStringLiteral("grab-extern")));
    // The tool bar says it shorter.
    actViewDMSEPG->setIconText(QStringLiteral("DMS EPG"));
    actGrabDVB->setIconText(QStringLiteral("Grab DVB"));
    actGrabMHW->setIconText(QStringLiteral("Grab MHW"));
    actGrabExtern->setIconText(QStringLiteral("Grab Extern"));

    OnTriggered(actFileOpen, &TfrmMain::actFileOpenExecute);
    OnTriggered(actFileSaveAs, &TfrmMain::actFileSaveAsExecute);
    OnTriggered(actFileSave, &TfrmMain::actFileSaveExecute);
    OnTriggered(actTestGrab, &TfrmMain::actTestGrabExecute);
    connect(actExit, &QAction::triggered, this, &QWidget::close);
    for (QAction* view : {actViewChannelInfo, actViewDMSEPG, actViewXmltvEPG, actViewGuide, actViewFromNow, actViewAll})
        OnTriggered(view, &TfrmMain::UpdateChannelInfoAndWindows);
    connect(actGrabDVB, &QAction::triggered, this, [this] { SetDMSGetEPG(deDVB); });
    connect(actGrabMHW, &QAction::triggered, this, [this] { SetDMSGetEPG(deMHW); });
    connect(actGrabExtern, &QAction::triggered, this, [this] { SetDMSGetEPG(deExtern); });
    OnTriggered(actCheckingByCategoryAndRoot, &TfrmMain::actCheckingByCategoryAndRootExecute);
    OnTriggered(actUncheckAll, &TfrmMain::actUncheckAllExecute);
    OnTriggered(actCheckAll, &TfrmMain::actCheckAllExecute);
    OnTriggered(actInvertChecking, &TfrmMain::actInvertCheckingExecute);
    OnTriggered(actExpandTreeView, &TfrmMain::actExpandTreeViewExecute);
    OnTriggered(actCollapseTreeView, &TfrmMain::actCollapseTreeViewExecute);
    OnTriggered(actEPGStatus, &TfrmMain::actEPGStatusExecute);
    OnTriggered(actSettings, &TfrmMain::actSettingsExecute);
    OnTriggered(actHelp, &TfrmMain::actHelpExecute);
    OnTriggered(actAbout, &TfrmMain::actAboutExecute);
    OnTriggered(actFocusMainForm, &TfrmMain::actFocusMainFormExecute);
    connect(actFocusFilter, &QAction::triggered, this, [this] {
        actFocusMainFormExecute();
        edFilter->setFocus(Qt::ShortcutFocusReason);
        edFilter->selectAll();
    });
    OnTriggered(actTune, &TfrmMain::actTuneExecute);
    actTune->setEnabled(false);
}

void TfrmMain::CreateMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    file->addActions({actFileOpen, actFileSaveAs, actFileSave, actTestGrab, actExit});
    QMenu* view = menuBar()->addMenu(QStringLiteral("View"));
    view->addActions({actViewChannelInfo, actViewDMSEPG, actViewXmltvEPG, actViewGuide});
    view->addSeparator();
    view->addActions({actGrabDVB, actGrabMHW, actGrabExtern});
    view->addSeparator();
    view->addActions({actViewFromNow, actViewAll});
    QMenu* checking = menuBar()->addMenu(QStringLiteral("Check/Uncheck"));
    checking->addActions({actCheckingByCategoryAndRoot, actUncheckAll, actCheckAll, actInvertChecking});
    QMenu* options = menuBar()->addMenu(QStringLiteral("Options"));
    options->addAction(actSettings);
    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    help->addActions({actHelp, actAbout});

    pmChannels = new QMenu(this);
    pmChannels->setObjectName(QStringLiteral("pmChannels"));
    pmChannels->addActions({actExpandTreeView, actCollapseTreeView, actTune, actEPGStatus});
}

void TfrmMain::CreateToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(32, 32));
    addToolBar(Qt::LeftToolBarArea, ToolBar1);
    ToolBar1->addActions({actFileOpen, actFileSave, actFileSaveAs, actTestGrab, actUncheckAll});
    ToolBar1->addSeparator();
    ToolBar1->addActions({actViewChannelInfo, actViewDMSEPG, actViewXmltvEPG});
    ToolBar1->addSeparator();
    ToolBar1->addActions({actGrabDVB, actGrabMHW, actGrabExtern});
    // One width for all buttons, so the column reads as one bar.
    QList<QWidget*> buttons;
    int width = 69;
    for (QAction* action : ToolBar1->actions()) {
        if (QWidget* button = ToolBar1->widgetForAction(action); button && !action->isSeparator()) {
            buttons.append(button);
            width = qMax(width, button->sizeHint().width());
        }
    }
    for (QWidget* button : buttons)
        button->setFixedSize(width, 52);
    ToolBar1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ToolBar1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { pmChannels->popup(ToolBar1->mapToGlobal(position)); });
}

void TfrmMain::CreateStatusBar()
{
    QStatusBar* sbMain = statusBar();
    sbMain->setObjectName(QStringLiteral("sbMain"));
    const auto panel = [sbMain](const QString& text, int width) {
        auto* label = new QLabel(text);
        label->setMinimumWidth(width);
        sbMain->addWidget(label);
        return label;
    };
    lblChecked = panel(QStringLiteral("Checked: 0"), 100);
    panel(QStringLiteral("Shift+Up/Down: Toggle checkboxes"), 200);
    panel(QStringLiteral("F1: Help"), 100);
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmMain::setVisible(bool visible)
{
    // Before the window system sees it, so that its frame goes where it was.
    if (visible && !isVisible())
        ApplyWindowGeometry(*this, FPlaces.Main);
    QMainWindow::setVisible(visible);
}

void TfrmMain::FormShow()
{
    Splitter1->setSizes({FPlaces.ChannelTreeWidth, qMax(1, width() - FPlaces.ChannelTreeWidth)});
    if (!FConnected) {
        FConnected = true;
        // Once the window is on the screen, so that it stands behind whatever comes next.
        QMetaObject::invokeMethod(this, &TfrmMain::ConnectToServer, Qt::QueuedConnection);
    }
}

void TfrmMain::ConnectToServer()
{
    if (ServerVersionProbe(FConnection))
        RunCommand([this] { LoadChannelList(); });
    else
        QMetaObject::invokeMethod(this, [this] { WMDeferredStart(1); }, Qt::QueuedConnection);
    if (FPlaces.CheckCategoriesVisible)
        QMetaObject::invokeMethod(this, [this] { WMDeferredStart(2); }, Qt::QueuedConnection);
}

void TfrmMain::WMDeferredStart(int param)
{
    // Closed in the meantime: the program is ending.
    if (!isVisible())
        return;
    if (param == 1) {
        if (TfrmOptions::Execute(this, FConnection))
            RunCommand([this] { LoadChannelList(); });
        else
            emit Terminate();
    } else if (param == 2) {
        actCheckingByCategoryAndRootExecute();
    }
}

void TfrmMain::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    if (event->spontaneous())
        return;
    KeepWindowGeometry(*this, FPlaces.Main);
    FPlaces.ChannelTreeWidth = tvChannels->width();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (HasUnsavedChecks(ChannelManager.CheckState())
        && !AskYesNo(QStringLiteral("Changes are not saved!!! Exit anyway?"))) {
        event->ignore();
        return;
    }
    event->accept();
    emit Terminate();
}

void TfrmMain::LoadChannelList()
{
    UpdateCaption();
    try {
        ::LoadChannelList(ChannelManager, FConnection.BaseURL());
    } catch (...) {
        // What a broken list handed over so far is not shown, so it is not kept either.
        ChannelManager.Clear();
        throw;
    }
    DisplayTreeView(*tvChannels);
}

void TfrmMain::UpdateCaption() { setWindowTitle(MainCaption(FGrabFileName)); }

void TfrmMain::ShowCheckedCount()
{
    lblChecked->setText(QStringLiteral("Checked: ") + QString::number(ChannelManager.CheckState().CheckedCount()));
}

void TfrmMain::UpdateActionStates()
{
    const TActionEnabling enabling
        = ActionEnabling(ChannelManager.CheckState(), FGrabFileName, tvChannels->IsChannelSelected());
    actFileSave->setEnabled(enabling.FileSave);
    actFileSaveAs->setEnabled(enabling.FileSaveAs);
    actUncheckAll->setEnabled(enabling.UncheckAll);
    actTestGrab->setEnabled(enabling.TestGrab);
    actEPGStatus->setEnabled(enabling.EPGStatus);
}

void TfrmMain::tiEnabledTimer()
{
    // Only the timer asks the bus, so a player that appears or goes away shows within half a second
    // without a bus query on every check mark.
    const bool playerRunning = DVBViewerIsRunning();
    UpdateActionStates();
    actTune->setEnabled(playerRunning && tvChannels->IsChannelSelected());
}

void TfrmMain::actTuneExecute()
{
    if (const TDVBVChannel* channel = FTreeModel->Channel(tvChannels->SelectedNode()))
        TuneDVBViewer(channel->ChannelNo);
}

void TfrmMain::ChangeAllChecking(TCheckMode tm)
{
    TCheckPass pass;
    pass.Mode = tm;
    pass.OpenedChannels = FOpenedChannels;
    pass.Root = Root;
    pass.TickedCategories = TickedCategories;
    FTreeModel->ChangeAllChecking(pass);
}

const TDVBVChannel* TfrmMain::SelectedChannel() const { return FTreeModel->Channel(tvChannels->SelectedNode()); }

void TfrmMain::UpdateChannelInfoAndWindows()
{
    TPreviewChoice choice;
    if (actViewDMSEPG->isChecked())
        choice.View = TPreviewView::ServerEpg;
    else if (actViewXmltvEPG->isChecked())
        choice.View = TPreviewView::XmltvEpg;
    else if (actViewGuide->isChecked())
        choice.View = TPreviewView::Guide;
    choice.Range = actViewAll->isChecked() ? TPreviewRange::All : TPreviewRange::FromNow;
    choice.Kind = FDMSGetEPG;
    const TDVBVChannel* channel = SelectedChannel();
    if (!channel)
        return;
    reInfo->ShowChannel(channel, choice, FConnection);
    // The guide reads the XMLTV text the pane now holds.
    if (choice.View == TPreviewView::Guide)
        PreviewArea->ShowGuide(ReadGuideProgrammes(reInfo->toPlainText().toUtf8()));
    else
        PreviewArea->ShowText();
    const QModelIndex node = tvChannels->SelectedNode();
    PreviewArea->Header()->SetShown(node, PreviewSubject(node.data().toString(), choice));
}

void TfrmMain::SetDMSGetEPG(TDMSGetEPG kind)
{
    FDMSGetEPG = kind;
    RunCommand([this] { UpdateChannelInfoAndWindows(); });
}

void TfrmMain::OpenGrabFile(const QString& name)
{
    // Every key is converted before a single mark changes.
    FOpenedChannels = ReadGrabFileChannelIds(name);
    const auto forget = qScopeGuard([this] { FOpenedChannels.clear(); });
    ChangeAllChecking(tmFileOpened);
    tvChannels->ExpandChecked();
    ChannelManager.CheckState().SetModified(false);
    FGrabFileName = name;
    UpdateCaption();
    UpdateActionStates();
}

void TfrmMain::SaveGrabFile(const QString& name)
{
    ::SaveGrabFile(ChannelManager, name);
    ChannelManager.CheckState().SetModified(false);
    UpdateActionStates();
}

void TfrmMain::actFileOpenExecute()
{
    if (HasUnsavedChecks(ChannelManager.CheckState())
        && !AskYesNo(QStringLiteral("Changes are not saved!!! Load anyway?")))
        return;
    const QString name = Prompts().OpenFileName(
        this, {QStringLiteral("Open grab file"), ProgramFolder(), grabFileFilter, grabFileSuffix});
    if (!name.isEmpty())
        OpenGrabFile(name);
}

void TfrmMain::actFileSaveExecute() { SaveGrabFile(FGrabFileName); }

void TfrmMain::actFileSaveAsExecute()
{
    const QString name = Prompts().SaveFileName(
        this, {QStringLiteral("Save checked channels as grab file"), ProgramFolder(), grabFileFilter, grabFileSuffix});
    if (name.isEmpty())
        return;
    if (QFileInfo::exists(name) && !AskYesNo(QStringLiteral("File ") + name + QStringLiteral(" exists! Overwrite?")))
        return;
    SaveGrabFile(name);
    FGrabFileName = name;
    UpdateCaption();
    UpdateActionStates();
}

void TfrmMain::actUncheckAllExecute()
{
    if (AskYesNo(QStringLiteral("Are you sure you want to uncheck all channels?")))
        ChangeAllChecking(tmUnCheckAll);
}

void TfrmMain::actCheckAllExecute()
{
    if (AskYesNo(QStringLiteral("Are you sure you want to check all channels?")))
        ChangeAllChecking(tmCheckAll);
}

void TfrmMain::actInvertCheckingExecute() { ChangeAllChecking(tmToggleAll); }

void TfrmMain::actExpandTreeViewExecute()
{
    if (tvChannels->hasFocus())
        tvChannels->ExpandTreeView();
}

void TfrmMain::actCollapseTreeViewExecute()
{
    if (tvChannels->hasFocus())
        tvChannels->CollapseTreeView();
}

void TfrmMain::actSettingsExecute() { TfrmOptions::Execute(this, FConnection); }

void TfrmMain::actHelpExecute()
{
    const QString helpFile = ProgramFolder() + QStringLiteral("Tvlistor.html");
    // A missing guide is not worth a message.
    if (QFileInfo::exists(helpFile))
        QDesktopServices::openUrl(QUrl::fromLocalFile(helpFile));
}

void TfrmMain::actAboutExecute()
{
    TAboutBox box(this);
    box.exec();
}

void TfrmMain::actFocusMainFormExecute()
{
    activateWindow();
    raise();
}

void TfrmMain::actTestGrabExecute()
{
    frmTaskDialog->ClearLog();
    const QString name = Prompts().SaveFileName(
        this, {QStringLiteral("Grab ") + EPGTypeNames[FDMSGetEPG] + QStringLiteral(" EPG and save as XMLTV"),
               ProgramFolder(), QStringLiteral("XMLTV Guide (*.xml)"), QStringLiteral("xml")});
    if (name.isEmpty())
        return;
    if (QFileInfo::exists(name) && !AskYesNo(QStringLiteral("File ") + name + QStringLiteral(" exists! Overwrite?")))
        return;
    TMemIniFile GrabChannels;
    ChannelManager.CheckedToMemIniFile(GrabChannels);
    frmTaskDialog->TestGrab({.Channels = GrabEntries(GrabChannels), .Destination = name, .Kind = FDMSGetEPG,
                             .Connection = FConnection,
                             .ReportMemoryLeaksOnShutdown = FSettings.ReportMemoryLeaksOnShutdown});
    // The dialog closes only after the grab; should its run end earlier all the same (the program
    // is told to stop), the grab ends with it.
    const auto stop = qScopeGuard([this] { frmTaskDialog->StopGrab(); });
    frmTaskDialog->exec();
}

void TfrmMain::actEPGStatusExecute()
{
    const TDVBVChannel* channel = SelectedChannel();
    if (!channel)
        return;
    const QModelIndex node = tvChannels->SelectedNode();
    PreviewArea->ShowText();
    PreviewArea->Header()->SetShown(node, EpgStatusSubject(node.data().toString()));
    reInfo->ShowEpgStatus(channel, FConnection);
}

void TfrmMain::actCheckingByCategoryAndRootExecute()
{
    frmCheckCategories->show();
    frmCheckCategories->raise();
    frmCheckCategories->activateWindow();
}
