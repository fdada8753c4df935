#pragma once

#include <QCoreApplication>
#include <QString>

class QAction;
class QKeySequence;
class QMainWindow;
class QMenu;
class QToolBar;

// The main window's commands with their captions, shortcuts and hints, and the places that show
// them: the menu bar, the tool bar and the channels' popup menu. Every action carries its name as
// object name, so tests and scripts find it as a user does, by what it is.
struct TMainActions {
    Q_DECLARE_TR_FUNCTIONS(TMainActions)

public:
    // Creates the actions as children of the window and fills its menu bar and tool bar.
    explicit TMainActions(QMainWindow& window);

    QAction* actFileOpen;
    QAction* actFileSaveAs;
    QAction* actFileSavePlaylistAs;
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
    // Asks the server again for what the pane is to show.
    QAction* actRefresh;
    // Opens the menu bar's first menu.
    QAction* actFocusMenuBar;

    // Used by the channel tree and by the tool bar.
    QMenu* pmChannels;
    QToolBar* ToolBar1;

    // Ctrl+S goes to Save As while the grab file has no name yet (Save is disabled then).
    void SaveKeySavesAs(bool unnamed);

private:
    void CreateMenus(QMainWindow& window);
    void CreateToolBar(QMainWindow& window);
};
