/*
 * The program's main window. It shows the channel tree with its filter box on the left and the
 * preview area on the right in a splitter, with the checked count in the status bar. It connects
 * the commands from TMainActions to their handlers, and most of them run through RunCommand, so a
 * failure ends in an error box. The grab-file document's signals keep the caption, the checked
 * count and the enabled actions current. Each preview request records its node, subject and kind
 * in the FRequested fields, which ShowPreviewResult, PreviewFailed and the Esc key use later to
 * label the pane's header. The window position and the tree's width are restored on show and saved
 * on hide.
 */
#include "ui/MainWindow.h"

#include "base/MemIniFile.h"
#include "base/ProgramFolder.h"
#include "channels/GrabFile.h"
#include "channels/Playlist.h"
#include "epg/Genres.h"
#include "epg/GrabThread.h"
#include "epg/OwnFiles.h"
#include "epg/XmltvGuide.h"
#include "player/PlayerWatcher.h"
#include "server/EpgKind.h"
#include "ui/AboutBox.h"
#include "ui/ChannelFilterField.h"
#include "ui/CheckCategories.h"
#include "ui/ErrorBox.h"
#include "ui/GrabFileDocument.h"
#include "base/ProgramFiles.h"
#include "ui/MainActions.h"
#include "ui/Options.h"
#include "ui/PreviewArea.h"
#include "ui/PreviewChoice.h"
#include "ui/PreviewPane.h"
#include "ui/Prompts.h"
#include "ui/TaskDialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSplitter>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace {

// This is a function, so the translation is looked up each time a dialog asks for it.
QString GrabFileFilter() { return TfrmMain::tr("Grab file (*.grab)"); }
// The default suffix handed to the grab-file dialogs.
const QString grabFileSuffix = QStringLiteral("grab");

// The program's own files are refused before any question; another existing file is replaced only
// when the user says so.
bool MayReplace(const QString& writer, const QString& name, const QList<TOwnFile>& ownFiles)
{
    // When a refusal text comes back, it is shown and the caller writes nothing.
    if (const QString refusal = OwnFileRefusal(writer, name, ownFiles); !refusal.isEmpty()) {
        ShowError(refusal);
        return false;
    }
    // A name that does not exist yet passes without a question; an existing file needs a yes.
    return !QFileInfo::exists(name) || AskYesNo(TfrmMain::tr("File %1 exists! Overwrite?").arg(name));
}

} // namespace

// FActions is made in the initializer list, before any widget, because the tree's popup menu, the
// filter's key and the preview chooser all take parts of it.
TfrmMain::TfrmMain(TGrabFileDocument& document, const TMemIniFile& EnglishGenres, TSettings& settings,
                   TWindowPlaces& places, const TProgramPlaces& programPlaces, const THttpOptions& http, QWidget* parent)
    : QMainWindow(parent)
    , FDocument(document)
    , FEnglishGenres(EnglishGenres)
    , FSettings(settings)
    , FPlaces(places)
    , FProgramPlaces(programPlaces)
    , FHttp(http)
    , FActions(std::make_unique<TMainActions>(*this))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(InitialMainCaption());
    FDocument.SetOwnFiles(ProgramFiles(FProgramPlaces));

    tvChannels = new TChannelTreeView;
    tvChannels->setObjectName(QStringLiteral("tvChannels"));
    // The model is set before ConnectCommands runs, because that method connects to the tree's
    // selection model, which exists only once a model is set.
    tvChannels->setModel(&FDocument.TreeModel());
    tvChannels->SetPopupMenu(FActions->pmChannels);
    reInfo = new TPreviewPane(EnglishGenres, FHttp);
    PreviewArea = new TPreviewArea(reInfo);
    PreviewArea->setObjectName(QStringLiteral("PreviewArea"));
    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    edFilter = new TChannelFilterField(*tvChannels, FActions->actFocusFilter->shortcut());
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
    CreateStatusBar();
    tvChannels->setFocus();

    FPreviewChooser = new TPreviewChooser(*FActions, this);
    // The watcher is created before the UpdateActionStates call at the end, which asks it whether
    // a player is running.
    FPlayerWatcher = new TPlayerWatcher(FSettings.Kodi, this);
    FPlayerWatcher->setObjectName(QStringLiteral("PlayerWatcher"));
    frmTaskDialog = new TfrmTaskDialog(FPlaces.TaskDialog, this);
    // The category window checks channels through the same document call as the check-all
    // commands, passing a root and the ticked categories along with the mode.
    frmCheckCategories = new TfrmCheckCategories(
        FDocument.ChannelManager(),
        [this](TCheckMode mode, const QString& root, const QStringList& categories) {
            TCheckPass pass;
            pass.Mode = mode;
            pass.Root = root;
            pass.TickedCategories = categories;
            FDocument.ChangeAllChecking(pass);
        },
        FPlaces, this);
    // The connections come first, then the tree is filled, then the actions are enabled for its
    // first state.
    ConnectCommands();
    ShowChannels();
    UpdateActionStates();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::ConnectCommands()
{
    const TMainActions& a = *FActions;
    // Every command runs under the error box, since nothing may be thrown back into the event loop.
    const auto command = [this](QAction* action, auto handler) {
        // The handler is a pointer to a member function. RunCommand receives the settings file and
        // a call to that handler, and shows the error box when the call fails.
        connect(action, &QAction::triggered, this, [this, handler] { RunCommand(FProgramPlaces.SettingsFile, [this, handler] { (this->*handler)(); }); });
    };
    command(a.actFileOpen, &TfrmMain::actFileOpenExecute);
    command(a.actFileSaveAs, &TfrmMain::actFileSaveAsExecute);
    command(a.actFileSavePlaylistAs, &TfrmMain::actFileSavePlaylistAsExecute);
    // Save has no handler of its own: it writes the document under its current name.
    connect(a.actFileSave, &QAction::triggered, this, [this] { RunCommand(FProgramPlaces.SettingsFile, [this] { FDocument.Save(FDocument.FileName()); }); });
    // Refresh repeats the last kind of request: the EPG status if that was asked last, the chosen
    // view otherwise. Either way a failure shows its box again.
    connect(a.actRefresh, &QAction::triggered, this, [this] {
        FPreviewFailing = false;
        if (FRequestedStatus)
            actEPGStatusExecute();
        else
            UpdateChannelInfoAndWindows();
    });
    command(a.actTestGrab, &TfrmMain::actTestGrabExecute);
    // Exit goes through close(), so closeEvent still asks about unsaved checks.
    connect(a.actExit, &QAction::triggered, this, &QWidget::close);
    // A choice from a menu or the tool bar, like EPG Status, is asked for explicitly: its failure is
    // shown even while browsing keeps failing.
    connect(FPreviewChooser, &TPreviewChooser::Changed, this, [this] {
        FPreviewFailing = false;
        UpdateChannelInfoAndWindows();
    });
    connect(a.actCheckingByCategoryAndRoot, &QAction::triggered, this, &TfrmMain::ShowCategoryWindow);
    command(a.actUncheckAll, &TfrmMain::actUncheckAllExecute);
    command(a.actCheckAll, &TfrmMain::actCheckAllExecute);
    // Inverting asks no question, unlike checking or unchecking all.
    connect(a.actInvertChecking, &QAction::triggered, this, [this] { CheckEveryChannel(tmToggleAll); });
    command(a.actExpandTreeView, &TfrmMain::actExpandTreeViewExecute);
    command(a.actCollapseTreeView, &TfrmMain::actCollapseTreeViewExecute);
    connect(a.actEPGStatus, &QAction::triggered, this, &TfrmMain::actEPGStatusExecute);
    connect(a.actSettings, &QAction::triggered, this, [this] { TfrmOptions::Execute(this, FSettings.Connection, FHttp); });
    command(a.actHelp, &TfrmMain::actHelpExecute);
    command(a.actAbout, &TfrmMain::actAboutExecute);
    command(a.actFocusMainForm, &TfrmMain::actFocusMainFormExecute);
    command(a.actTune, &TfrmMain::actTuneExecute);
    // The window is raised first, since the key may come from the category window. The text is
    // then selected, so typing replaces the old filter.
    connect(a.actFocusFilter, &QAction::triggered, this, [this] {
        actFocusMainFormExecute();
        edFilter->setFocus(Qt::ShortcutFocusReason);
        edFilter->selectAll();
    });

    connect(tvChannels, &TChannelTreeView::ChannelInfoRequested, this, &TfrmMain::UpdateChannelInfoAndWindows);
    // A success ends any run of failures and shows the pane's result.
    connect(reInfo, &TPreviewPane::RequestSucceeded, this, [this] {
        FPreviewFailing = false;
        ShowPreviewResult();
    });
    connect(reInfo, &TPreviewPane::RequestFailed, this, &TfrmMain::PreviewFailed);
    // Both filters serve the Esc handling in eventFilter.
    tvChannels->installEventFilter(this);
    reInfo->installEventFilter(this);
    // A change of selection re-enables the actions and tells the header which node is now
    // selected.
    connect(tvChannels->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfrmMain::UpdateActionStates);
    connect(tvChannels->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { PreviewArea->Header()->SetSelected(tvChannels->SelectedNode()); });
    connect(&FDocument, &TGrabFileDocument::ChecksChanged, this, [this] {
        ShowCheckedCount();
        UpdateActionStates();
    });
    connect(&FDocument, &TGrabFileDocument::FileNameChanged, this, [this] {
        UpdateCaption();
        UpdateActionStates();
    });
    connect(&FDocument, &TGrabFileDocument::ChannelsReplaced, this, &TfrmMain::ShowChannels);
    // Each poll may change whether a player runs, and with it whether Tune is enabled.
    connect(FPlayerWatcher, &TPlayerWatcher::Polled, this, &TfrmMain::UpdateActionStates);
    connect(FPlayerWatcher, &TPlayerWatcher::TuneFailed, this, &ShowErrorBox);
}

void TfrmMain::CreateStatusBar()
{
    QStatusBar* sbMain = statusBar();
    sbMain->setObjectName(QStringLiteral("sbMain"));
    // Each panel is a plain-text label with a minimum width, added from left to right. Only the
    // checked-count label is kept, for ShowCheckedCount.
    const auto panel = [sbMain](const QString& text, int width) {
        auto* label = new QLabel(text);
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(width);
        sbMain->addWidget(label);
        return label;
    };
    lblChecked = panel(tr("Checked: %1").arg(0), 100);
    lblChecked->setObjectName(QStringLiteral("lblChecked"));
    panel(tr("Shift+Up/Down: Toggle checkboxes"), 200);
    panel(tr("F1: Help"), 100);
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimized window. Only a
    // show by the program restores the splitter and starts polling.
    if (event->spontaneous())
        return;
    // For example, a window width of 1000 and a saved tree width of 300 give the sizes 300 and
    // 700. The pane always keeps at least 1 pixel.
    Splitter1->setSizes({FPlaces.ChannelTreeWidth, qMax(1, width() - FPlaces.ChannelTreeWidth)});
    FPlayerWatcher->Start();
}

void TfrmMain::setVisible(bool visible)
{
    // Before the window system sees it, so that its frame goes where it was.
    if (visible && !isVisible())
        ApplyWindowGeometry(*this, FPlaces.Main);
    QMainWindow::setVisible(visible);
}

void TfrmMain::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    if (event->spontaneous())
        return;
    // Polling stops while the window is hidden. The frame and the tree's width go into the places,
    // to be restored on the next show.
    FPlayerWatcher->Stop();
    KeepWindowGeometry(*this, FPlaces.Main);
    FPlaces.ChannelTreeWidth = tvChannels->width();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    // Esc in the tree or the pane abandons the pane's request in flight; otherwise the key is theirs.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && reInfo->Busy()) {
        reInfo->StopRequest();
        PreviewArea->Header()->SetMissed(FRequestedNode, FRequestedSubject, PreviewStoppedReason());
        // The key is consumed, so it does not also reach the tree or the pane.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TfrmMain::event(QEvent* event)
{
    // A hovered command's hint would replace the status bar's three panels; its tool tip says it.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // An end requested while the question was up overrules its answer.
    if (!FEndRequested && FDocument.HasUnsavedChecks()
        && !AskYesNo(tr("Changes are not saved!!! Exit anyway?")) && !FEndRequested) {
        // The close is refused only when there are unsaved checks, the user answers no, and no end
        // was requested in the meantime.
        event->ignore();
        return;
    }
    event->accept();
    // Terminate is emitted only for an accepted close.
    emit Terminate();
}

void TfrmMain::EndWithoutAsking()
{
    FEndRequested = true;
    // Does nothing while the close question is up; closing that question ends the window then.
    close();
}

void TfrmMain::UpdateCaption()
{
    setWindowTitle(FDocument.Caption());
}

void TfrmMain::ShowChannels() { DisplayTreeView(*tvChannels); }

void TfrmMain::ShowCheckedCount()
{
    lblChecked->setText(tr("Checked: %1").arg(FDocument.CheckState().CheckedCount()));
}

void TfrmMain::UpdateActionStates()
{
    const bool channelSelected = tvChannels->IsChannelSelected();
    // The document decides what is possible, given whether a channel is selected.
    const TActionEnabling enabling = FDocument.Enabling(channelSelected);
    FActions->actFileSave->setEnabled(enabling.FileSave);
    FActions->actFileSaveAs->setEnabled(enabling.FileSaveAs);
    FActions->actUncheckAll->setEnabled(enabling.UncheckAll);
    FActions->actTestGrab->setEnabled(enabling.TestGrab);
    // Saving a playlist needs the same conditions as a test grab.
    FActions->actFileSavePlaylistAs->setEnabled(enabling.TestGrab);
    FActions->actEPGStatus->setEnabled(enabling.EPGStatus);
    // This runs on every state change, so Save As holds Ctrl+S exactly while the file has no name.
    FActions->SaveKeySavesAs(FDocument.FileName().isEmpty());
    // Tune needs both a running player and a selected channel.
    FActions->actTune->setEnabled(FPlayerWatcher->PlayerRunning() && channelSelected);
}

const TDVBVChannel* TfrmMain::SelectedChannel() const
{
    // The result is null when the selected node is no channel; the callers then do nothing.
    return FDocument.TreeModel().Channel(tvChannels->SelectedNode());
}

void TfrmMain::UpdateChannelInfoAndWindows()
{
    const TDVBVChannel* channel = SelectedChannel();
    if (!channel)
        return;
    const TPreviewChoice choice = FPreviewChooser->Choice();
    // The node, subject and kind are recorded before the request, because its answer or failure
    // arrives later and is labelled with them.
    FRequestedNode = tvChannels->SelectedNode();
    FRequestedSubject = PreviewSubject(FRequestedNode.data().toString(), choice);
    FRequestedGuide = choice.View == TPreviewView::Guide;
    // Clearing the flag makes Refresh repeat this view rather than the EPG status.
    FRequestedStatus = false;
    // Clears the header's failure or stop note from an earlier request.
    PreviewArea->Header()->SetMissed({}, {}, {});
    reInfo->ShowChannel(channel, choice, FSettings.Connection);
    // Channel Info asks nothing: it is shown already.
    if (choice.View == TPreviewView::ChannelInfo)
        ShowPreviewResult();
}

void TfrmMain::ShowPreviewResult()
{
    // A guide view hands its programmes from the pane to the table; every other view shows the
    // pane's text.
    if (FRequestedGuide)
        PreviewArea->ShowGuide(reInfo->TakeGuideProgrammes());
    else
        PreviewArea->ShowText();
    PreviewArea->Header()->SetShown(FRequestedNode, FRequestedSubject);
}

// A pass with only the mode set applies to every channel.
void TfrmMain::CheckEveryChannel(TCheckMode mode)
{
    TCheckPass pass;
    pass.Mode = mode;
    FDocument.ChangeAllChecking(pass);
}

void TfrmMain::actTuneExecute()
{
    if (const TDVBVChannel* channel = SelectedChannel())
        FPlayerWatcher->Tune(channel->ChannelNo, channel->Name);
}

void TfrmMain::actFileOpenExecute()
{
    // Declining keeps the current file and its checks.
    if (FDocument.HasUnsavedChecks() && !AskYesNo(tr("Changes are not saved!!! Load anyway?")))
        return;
    const QString name = FileDialogAnswer(Prompts().OpenFileName(
        this, {tr("Open grab file"), FileDialogFolder(), GrabFileFilter(), grabFileSuffix}));
    // An empty name means the dialog was cancelled.
    if (name.isEmpty())
        return;
    FDocument.Open(name);
    // After loading, the branches that hold checked channels are opened.
    tvChannels->ExpandChecked();
}

void TfrmMain::actFileSaveAsExecute()
{
    const QString name = FileDialogAnswer(Prompts().SaveFileName(
        this, {tr("Save checked channels as grab file"), FileDialogFolder(), GrabFileFilter(), grabFileSuffix}));
    // The replace check runs only once a name has been chosen.
    if (!name.isEmpty() && MayReplace(QStringLiteral("Save As"), name, ProgramFiles(FProgramPlaces)))
        FDocument.SaveAs(name);
}

void TfrmMain::actFileSavePlaylistAsExecute()
{
    const QString name = FileDialogAnswer(Prompts().SaveFileName(
        this, {tr("Save checked channels as M3U playlist"), FileDialogFolder(), tr("M3U playlist (*.m3u)"),
               QStringLiteral("m3u")}));
    if (name.isEmpty() || !MayReplace(QStringLiteral("Save Playlist As"), name, ProgramFiles(FProgramPlaces)))
        return;
    // The checked channels go through an in-memory ini file and come back as grab entries, which
    // are matched to the manager's channels and saved with the connection settings.
    TMemIniFile checked;
    FDocument.ChannelManager().CheckedToMemIniFile(checked);
    QStringList missing;
    const QList<TPlaylistChannel> channels = PlaylistChannels(FDocument.ChannelManager(), GrabEntries(checked), missing);
    SavePlaylist(name, channels, FSettings.Connection);
}

QString TfrmMain::FileDialogFolder() const
{
    // The remembered folder is used only while it still exists as a folder.
    if (!FPlaces.FileDialogFolder.isEmpty() && QFileInfo(FPlaces.FileDialogFolder).isDir())
        return FPlaces.FileDialogFolder;
    // An installed program's folder is no place for the user's files.
    return FProgramPlaces.Installed ? QDir::homePath() : FProgramPlaces.ProgramFolder;
}

QString TfrmMain::FileDialogAnswer(const QString& name)
{
    // A cancelled dialog leaves the remembered folder as it was; otherwise the chosen file's
    // folder becomes the next starting place.
    if (!name.isEmpty())
        FPlaces.FileDialogFolder = QFileInfo(name).absolutePath();
    return name;
}

void TfrmMain::actUncheckAllExecute()
{
    if (AskYesNo(tr("Are you sure you want to uncheck all channels?")))
        CheckEveryChannel(tmUnCheckAll);
}

void TfrmMain::actCheckAllExecute()
{
    if (AskYesNo(tr("Are you sure you want to check all channels?")))
        CheckEveryChannel(tmCheckAll);
}

void TfrmMain::actExpandTreeViewExecute()
{
    // The popup's expand and collapse act only while the tree has the keyboard focus.
    if (tvChannels->hasFocus())
        tvChannels->ExpandTreeView();
}

void TfrmMain::actCollapseTreeViewExecute()
{
    if (tvChannels->hasFocus())
        tvChannels->CollapseTreeView();
}

void TfrmMain::actHelpExecute()
{
    const QString helpFile = HelpFileName(FProgramPlaces);
    // A missing guide is not worth a message, nor is a folder of that name worth opening.
    if (QFileInfo(helpFile).isFile())
        QDesktopServices::openUrl(QUrl::fromLocalFile(helpFile));
}

void TfrmMain::actAboutExecute()
{
    TAboutBox box(FProgramPlaces.SettingsFile, HelpFileName(FProgramPlaces), this);
    box.exec();
}

void TfrmMain::actFocusMainFormExecute()
{
    // Ctrl+F12 reaches this from the category window too, bringing the main window back to the
    // front.
    activateWindow();
    raise();
}

void TfrmMain::actTestGrabExecute()
{
    // The log is cleared before the dialog opens, so lines from an earlier grab do not mix in.
    frmTaskDialog->ClearLog();
    // The grab uses the EPG source chosen in the View menu, and the dialog's title names it.
    const TDMSGetEPG kind = FPreviewChooser->Kind();
    const QString name = FileDialogAnswer(Prompts().SaveFileName(
        this, {tr("Grab %1 EPG and save as XMLTV").arg(EPGTypeNames[kind]), FileDialogFolder(),
               tr("XMLTV Guide (*.xml)"), QStringLiteral("xml")}));
    if (name.isEmpty() || !MayReplace(QStringLiteral("Test Grab"), name, ProgramFiles(FProgramPlaces)))
        return;
    // Straight from the channels, not through a grab file's one-line values: a line break in a
    // name reaches the XMLTV file as a character reference.
    QList<TGrabEntry> GrabChannels;
    // The entries are moved out of the returned list, since it is used only here.
    for (auto& [key, value] : FDocument.ChannelManager().CheckedEntries())
        GrabChannels.append({std::move(key), std::move(value)});
    frmTaskDialog->TestGrab({.Channels = GrabChannels, .Destination = name, .Kind = kind,
                             .Connection = FSettings.Connection, .Http = FHttp, .Genres = FEnglishGenres,
                             .ReportMemoryLeaksOnShutdown = FSettings.ReportMemoryLeaksOnShutdown});
    // The dialog closes only after the grab; should its run end earlier all the same (the program
    // is told to stop), the grab ends with it.
    const auto stop = qScopeGuard([this] { frmTaskDialog->StopGrab(); });
    // exec blocks until the dialog closes; the guard then stops the grab, however the run ended.
    frmTaskDialog->exec();
}

void TfrmMain::PreviewFailed(const std::exception& error)
{
    // The header names the failure in short. std::exchange returns the old flag, so only the first
    // failure of a run shows the box.
    PreviewArea->Header()->SetMissed(FRequestedNode, FRequestedSubject,
                                     tr("failed \u2014 %1").arg(ShortErrorText(error)));
    // One box per run of failures: browsing a failing server with the arrow keys would otherwise
    // stack one modal box per channel.
    if (!std::exchange(FPreviewFailing, true))
        ShowCommandError(error, FProgramPlaces.SettingsFile);
}

void TfrmMain::actEPGStatusExecute()
{
    // An EPG status request is always explicit, so its failure shows a box.
    FPreviewFailing = false;
    const TDVBVChannel* channel = SelectedChannel();
    if (!channel)
        return;
    FRequestedNode = tvChannels->SelectedNode();
    FRequestedSubject = EpgStatusSubject(FRequestedNode.data().toString());
    FRequestedGuide = false;
    // Setting the flag makes Refresh repeat the status request.
    FRequestedStatus = true;
    // Its lines come one by one, so the line above says at once what they are.
    ShowPreviewResult();
    // The request starts after the pane is shown, so its lines appear as they arrive.
    reInfo->ShowEpgStatus(channel, FSettings.Connection);
}

void TfrmMain::ShowCategoryWindow()
{
    // The category window is not modal: it is shown, brought to the front and given the focus.
    frmCheckCategories->show();
    frmCheckCategories->raise();
    frmCheckCategories->activateWindow();
}
