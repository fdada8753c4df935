#pragma once

#include "base/Globals.h"
#include "base/Settings.h"
#include "channels/ChannelManager.h"
#include "ui/ChannelTree.h"
#include "ui/PreviewPane.h"
#include "ui/WindowGeometry.h"

#include <QMainWindow>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;
class TCheckState;
class TChannelFilterField;
class TPreviewArea;
class TfrmCheckCategories;
class TfrmTaskDialog;

// The caption before the channel list is loaded for the first time.
inline const QString InitialMainCaption = QStringLiteral("DVBViewer Media Server XMLTV EPG grabber");
// The caption with the grab file last opened or saved (by name alone when it lies in the program
// folder), or without one.
QString MainCaption(const QString& grabFileName);

// Which commands can run now.
struct TActionEnabling {
    bool FileSave = false;
    bool FileSaveAs = false;
    bool UncheckAll = false;
    bool TestGrab = false;
    bool EPGStatus = false;
};
TActionEnabling ActionEnabling(const TCheckState& state, const QString& grabFileName, bool channelSelected);

// The "Changes are not saved!!!" questions are asked only when there is something to lose.
bool HasUnsavedChecks(const TCheckState& state);

// The program's window: the channel tree with check boxes, the preview pane, grab files.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // The window asks the server settings.Connection names (the options dialog changes it), hands
    // the settings on to its test grabs and keeps the windows' places in places; both outlive it.
    TfrmMain(TSettings& settings, TWindowPlaces& places, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Every channel of the server; the check-by-category window lists its roots and categories.
    TChannelManager ChannelManager;
    // Set by the check-by-category window before its pass through ChangeAllChecking.
    QString Root;
    QStringList TickedCategories;

    void ChangeAllChecking(TCheckMode tm);
    // Fills the preview pane for the selected channel; with no channel selected it keeps its text.
    void UpdateChannelInfoAndWindows();
    // Asks the server for its channel list and shows it; errors are raised.
    void LoadChannelList();
    void OpenGrabFile(const QString& name);
    void SaveGrabFile(const QString& name);
    void UpdateCaption();
    // The enabling rules, applied at once; the timer applies them again every 500 ms.
    void UpdateActionStates();

    void setVisible(bool visible) override;

    const QString& GrabFileName() const { return FGrabFileName; }
    TDMSGetEPG DMSGetEPG() const { return FDMSGetEPG; }
    TChannelTreeModel& TreeModel() const { return *FTreeModel; }

    QAction* actFileOpen;
    QAction* actFileSaveAs;
    QAction* actFileSave;
    QAction* actTestGrab;
    QAction* actExit;
    QAction* actViewChannelInfo;
    QAction* actViewDMSEPG;
    QAction* actViewXmltvEPG;
    // The XMLTV view's programmes as a table.
    QAction* actViewGuide;
    QAction* actGrabDVB;
    QAction* actGrabMHW;
    QAction* actGrabExtern;
    QAction* actViewFromNow;
    QAction* actViewAll;
    QAction* actCheckingByCategoryAndRoot;
    QAction* actUncheckAll;
    QAction* actCheckAll;
    QAction* actInvertChecking;
    QAction* actExpandTreeView;
    QAction* actCollapseTreeView;
    QAction* actTune;
    QAction* actEPGStatus;
    QAction* actSettings;
    QAction* actHelp;
    QAction* actAbout;
    QAction* actFocusMainForm;
    // Puts the keyboard focus into the filter box above the channel tree.
    QAction* actFocusFilter;

    QToolBar* ToolBar1;
    TChannelTreeView* tvChannels;
    TChannelFilterField* edFilter;
    QSplitter* Splitter1;
    TPreviewPane* reInfo;
    // The pane with the line above it that says what it shows, and the guide table.
    TPreviewArea* PreviewArea;
    QLabel* lblChecked;
    QMenu* pmChannels;
    QTimer* tiEnabled;
    // Created with the main window and living as long: the grab progress dialog, shown modally for
    // each test grab, and the modeless check-by-category window.
    TfrmTaskDialog* frmTaskDialog;
    TfrmCheckCategories* frmCheckCategories;

signals:
    // The user chose to end the program, or cancelled the options asked for at start.
    void Terminate();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* NewAction(const char* name, const QString& caption, const QKeySequence& shortcut = {},
                       const QString& hint = {});
    void OnTriggered(QAction* action, void (TfrmMain::*handler)());
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();

    void FormShow();
    void ConnectToServer();
    void WMDeferredStart(int param);
    void ShowCheckedCount();
    void tiEnabledTimer();
    void SetDMSGetEPG(TDMSGetEPG kind);
    const TDVBVChannel* SelectedChannel() const;

    void actFileOpenExecute();
    void actFileSaveExecute();
    void actFileSaveAsExecute();
    void actUncheckAllExecute();
    void actCheckAllExecute();
    void actInvertCheckingExecute();
    void actExpandTreeViewExecute();
    void actCollapseTreeViewExecute();
    void actSettingsExecute();
    void actHelpExecute();
    void actAboutExecute();
    void actFocusMainFormExecute();

    void actTestGrabExecute();
    void actTuneExecute();
    void actEPGStatusExecute();
    void actCheckingByCategoryAndRootExecute();

    TSettings& FSettings;
    TConnection& FConnection;
    TWindowPlaces& FPlaces;
    TChannelTreeModel* FTreeModel;
    QString FGrabFileName;
    TDMSGetEPG FDMSGetEPG = deDVB;
    QSet<std::int64_t> FOpenedChannels;
    bool FConnected = false;
};
