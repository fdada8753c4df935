/*
 * Builds every main-window command as a QAction owned by the window, then places the actions in
 * the menu bar, a tool bar at the left edge and the channels' popup menu. NewAction gives each
 * action its object name, caption, tool-bar text, application-wide shortcut and hints, and
 * RadioGroup makes each set of view choices exclusive. The constructor must run CreateMenus before
 * CreateToolBar, because the tool bar's context menu is the popup that CreateMenus creates. The
 * window calls SaveKeySavesAs again after each change of its state, to give Save As the Ctrl+S key
 * while the file has no name.
 */
#include "ui/MainActions.h"

#include "ui/Icons.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <initializer_list>

namespace {

// A hint "short|long": the short part is the tool tip, the long part goes to the status bar; a
// hint without "|" is both.
void SetHint(QAction* action, const QString& hint)
{
    // For example, "Exit|Quits the application" gives the tool tip "Exit" and the status tip
    // "Quits the application". Without a bar the index is -1 and the whole hint serves both.
    const qsizetype bar = hint.indexOf(u'|');
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

QAction* NewAction(QMainWindow& window, const char* name, const QString& caption, const QKeySequence& shortcut = {},
                   const QString& hint = {})
{
    // The window is the parent, so it deletes the action along with itself. The object name is the
    // plain ASCII name passed in.
    auto* action = new QAction(caption, &window);
    action->setObjectName(QLatin1String(name));
    // Tool-bar buttons show the caption as it stands, dots included, but without the menu's access
    // key, which a button would claim as Alt+letter beside the menu.
    action->setIconText(QString(caption).remove(u'&'));
    action->setShortcut(shortcut);
    // The shortcuts work from the check-by-category window too, so Ctrl+R and Ctrl+F12 switch
    // between the two.
    action->setShortcutContext(Qt::ApplicationShortcut);
    // An action made without a hint keeps Qt's default tool tip, which is derived from its
    // caption.
    if (!hint.isEmpty())
        SetHint(action, hint);
    // The action is also added to the window. This way actions that sit in no menu or bar, such as
    // the three focus keys without captions, still answer their shortcuts.
    window.addAction(action);
    return action;
}

// QKeySequence parses the portable text form, such as "Ctrl+Shift+S".
QKeySequence Keys(const char* text) { return QKeySequence(QLatin1String(text)); }

// QActionGroup is exclusive by default, so checking one action unchecks the others. The first
// action in the list starts checked, which requires the list to be non-empty.
void RadioGroup(QObject* parent, std::initializer_list<QAction*> actions)
{
    auto* group = new QActionGroup(parent);
    for (QAction* action : actions) {
        action->setCheckable(true);
        group->addAction(action);
    }
    (*actions.begin())->setChecked(true);
}

} // namespace

TMainActions::TMainActions(QMainWindow& window)
{
    actFileOpen = NewAction(window, "actFileOpen", tr("&Open..."), Keys("Ctrl+O"),
                            tr("Opens an existing file in work folder"));
    // Ctrl+V is only the first key here: the SaveKeySavesAs call below sets the full list.
    actFileSaveAs = NewAction(window, "actFileSaveAs", tr("Save &As..."), Keys("Ctrl+V"),
                              tr("Saves the file in work folder with a new name"));
    actFileSavePlaylistAs = NewAction(window, "actFileSavePlaylistAs", tr("Save &Playlist As..."), {},
                                      tr("Saves the checked channels as an M3U playlist for IPTV players"));
    // Save is created before the SaveKeySavesAs call below, because that call reads Save's
    // shortcut.
    actFileSave = NewAction(window, "actFileSave", tr("&Save"), Keys("Ctrl+S"),
                            tr("Saves the file in work folder with current name"));
    actTestGrab = NewAction(window, "actTestGrab", tr("Test &Grab..."), Keys("Ctrl+B"),
                            tr("Grab checked to an XMLTV File"));
    actExit = NewAction(window, "actExit", tr("E&xit"), Keys("Ctrl+X"), tr("Exit|Quits the application"));
    // The desktop's own keys beside the design's; the first one is shown in the menu.
    SaveKeySavesAs(true);
    // Ctrl+X stays first in the list, so the menu keeps showing it.
    actExit->setShortcuts({Keys("Ctrl+X"), Keys("Ctrl+Q")});
    actViewChannelInfo = NewAction(window, "actViewChannelInfo", tr("Channel &Info"), Keys("Ctrl+F"),
                                   tr("View detailed channel information"));
    actViewDMSEPG = NewAction(window, "actViewDMSEPG", tr("DVBViewer &Media Server EPG"), Keys("Ctrl+E"),
                              tr("View Selected DVBViewer Media Server XML EPG"));
    actViewXmltvEPG = NewAction(window, "actViewXmltvEPG", tr("&XMLTV EPG"), Keys("Ctrl+M"),
                                tr("View Selected (DVB/MHW/Extern) as XMLTV"));
    actViewGuide = NewAction(window, "actViewGuide", tr("G&uide"), Keys("Ctrl+G"),
                             tr("View Selected (DVB/MHW/Extern) as a table of programmes"));
    actGrabDVB = NewAction(window, "actGrabDVB", tr("Grab/Preview &DVB EPG"), {},
                           tr("View DVBViewer Media Server DVB EPG"));
    actGrabMHW = NewAction(window, "actGrabMHW", tr("Grab/Preview M&HW EPG"), {},
                           tr("View DVBViewer Media Server MHW EPG"));
    actGrabExtern = NewAction(window, "actGrabExtern", tr("Grab/Preview Ex&tern EPG"), {},
                              tr("View DVBViewer Media Server Extern EPG"));
    actViewFromNow = NewAction(window, "actViewFromNow", tr("View EPG from &now and forward"));
    actViewAll = NewAction(window, "actViewAll", tr("View &all EPG"));
    actCheckingByCategoryAndRoot = NewAction(window, "actCheckingByCategoryAndRoot", tr("&By Root and Category..."),
                                             Keys("Ctrl+R"));
    actUncheckAll = NewAction(window, "actUncheckAll", tr("&Uncheck All"), Keys("Ctrl+U"),
                              tr("Unchecks all channels"));
    actCheckAll = NewAction(window, "actCheckAll", tr("&Check All"));
    actInvertChecking = NewAction(window, "actInvertChecking", tr("&Invert Checking"));
    actExpandTreeView = NewAction(window, "actExpandTreeView", tr("&Expand TreeView"));
    actCollapseTreeView = NewAction(window, "actCollapseTreeView", tr("&Collapse TreeView"));
    actTune = NewAction(window, "actTune", tr("&Tune DVBViewer"), Keys("F9"));
    actEPGStatus = NewAction(window, "actEPGStatus", tr("EPG &Status"), Keys("F4"));
    actSettings = NewAction(window, "actSettings", tr("&Settings..."));
    actHelp = NewAction(window, "actHelp", tr("&Help..."), Keys("F1"));
    actAbout = NewAction(window, "actAbout", tr("&About..."));
    // These three actions have no caption: they exist for their keys only and appear in no menu or
    // bar.
    actFocusMainForm = NewAction(window, "actFocusMainForm", QString(), Keys("Ctrl+F12"));
    actFocusFilter = NewAction(window, "actFocusFilter", QString(), Keys("Ctrl+L"));
    actRefresh = NewAction(window, "actRefresh", tr("&Refresh"), Keys("F5"),
                           tr("Load the selected channel's view again"));
    actFocusMenuBar = NewAction(window, "actFocusMenuBar", QString(), Keys("F10"));

    // Three exclusive sets: the view, the EPG source and the time range. Each starts at its first
    // entry.
    RadioGroup(&window, {actViewChannelInfo, actViewDMSEPG, actViewXmltvEPG, actViewGuide});
    RadioGroup(&window, {actGrabDVB, actGrabMHW, actGrabExtern});
    RadioGroup(&window, {actViewFromNow, actViewAll});

    // Each pair is an action and the SVG name for its icon. Actions not listed get no icon.
    const struct {
        QAction* action;
        const char* icon;
    } icons[] = {
        {actFileOpen, "open"},           {actFileSave, "save"},         {actFileSaveAs, "save-as"},
        {actTestGrab, "test-grab"},      {actUncheckAll, "uncheck-all"}, {actViewChannelInfo, "channel-info"},
        {actViewDMSEPG, "dms-epg"},      {actViewXmltvEPG, "xmltv-epg"}, {actGrabDVB, "grab-dvb"},
        {actGrabMHW, "grab-mhw"},        {actGrabExtern, "grab-extern"},
    };
    // SvgIcon renders each name at several sizes, so the menus and the 32-pixel tool bar each get
    // a sharp picture.
    for (const auto& [action, icon] : icons)
        action->setIcon(SvgIcon(QLatin1String(icon)));
    // The tool bar says it shorter.
    actViewDMSEPG->setIconText(tr("DMS EPG"));
    actGrabDVB->setIconText(tr("Grab DVB"));
    actGrabMHW->setIconText(tr("Grab MHW"));
    actGrabExtern->setIconText(tr("Grab Extern"));
    // Enabled by the player watcher once a player runs.
    actTune->setEnabled(false);

    // The menus come first, because CreateToolBar hooks up pmChannels, which CreateMenus creates.
    CreateMenus(window);
    CreateToolBar(window);
}

// While the file is unnamed, the list is Ctrl+V, Ctrl+Shift+S and Save's own key, Ctrl+S. Once it
// is named, only the first two remain.
void TMainActions::SaveKeySavesAs(bool unnamed)
{
    QList<QKeySequence> keys{Keys("Ctrl+V"), Keys("Ctrl+Shift+S")};
    if (unnamed)
        keys.append(actFileSave->shortcut());
    // Asked after every change of the window's state: only a change registers the keys anew.
    if (actFileSaveAs->shortcuts() != keys)
        actFileSaveAs->setShortcuts(keys);
}

void TMainActions::CreateMenus(QMainWindow& window)
{
    QMenuBar* bar = window.menuBar();
    QMenu* file = bar->addMenu(tr("&File"));
    file->addActions({actFileOpen, actFileSaveAs, actFileSave, actFileSavePlaylistAs, actTestGrab, actExit});
    QMenu* view = bar->addMenu(tr("&View"));
    view->addActions({actViewChannelInfo, actViewDMSEPG, actViewXmltvEPG, actViewGuide});
    view->addSeparator();
    view->addActions({actGrabDVB, actGrabMHW, actGrabExtern});
    view->addSeparator();
    view->addActions({actViewFromNow, actViewAll});
    view->addSeparator();
    view->addAction(actRefresh);
    QMenu* checking = bar->addMenu(tr("&Check/Uncheck"));
    checking->addActions({actCheckingByCategoryAndRoot, actUncheckAll, actCheckAll, actInvertChecking});
    QMenu* options = bar->addMenu(tr("&Options"));
    options->addAction(actSettings);
    QMenu* help = bar->addMenu(tr("&Help"));
    help->addActions({actHelp, actAbout});
    // F10 opens the first menu, as on the desktops whose keys the program follows.
    QObject::connect(actFocusMenuBar, &QAction::triggered, bar, [bar, file] {
        // The bar takes the focus first, then the File menu's title becomes its active entry.
        bar->setFocus(Qt::MenuBarFocusReason);
        bar->setActiveAction(file->menuAction());
    });

    // This menu has the window as parent and no menu-bar entry. The channel tree and the tool bar
    // pop it up.
    pmChannels = new QMenu(&window);
    pmChannels->setObjectName(QStringLiteral("pmChannels"));
    pmChannels->addActions({actExpandTreeView, actCollapseTreeView, actTune, actEPGStatus});
}

void TMainActions::CreateToolBar(QMainWindow& window)
{
    ToolBar1 = new QToolBar(&window);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // The bar stays fixed at the left edge: it can be neither moved nor torn off.
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(32, 32));
    window.addToolBar(Qt::LeftToolBarArea, ToolBar1);
    // Only some commands get buttons; the rest reach the user through the menus and the keys.
    ToolBar1->addActions({actFileOpen, actFileSave, actFileSaveAs, actTestGrab, actUncheckAll});
    ToolBar1->addSeparator();
    ToolBar1->addActions({actViewChannelInfo, actViewDMSEPG, actViewXmltvEPG});
    ToolBar1->addSeparator();
    ToolBar1->addActions({actGrabDVB, actGrabMHW, actGrabExtern});
    // One width for all buttons, so the column reads as one bar.
    QList<QWidget*> buttons;
    // 69 pixels is the narrowest a button may be; a wider size hint on any one button widens them
    // all.
    int width = 69;
    for (QAction* action : ToolBar1->actions()) {
        // Separators have widgets too, so they are skipped and keep their own size.
        if (QWidget* button = ToolBar1->widgetForAction(action); button && !action->isSeparator()) {
            buttons.append(button);
            width = qMax(width, button->sizeHint().width());
        }
    }
    for (QWidget* button : buttons)
        button->setFixedSize(width, 52);
    // A right click anywhere on the bar opens the channels' popup at the click, with the position
    // mapped from the bar to the screen.
    ToolBar1->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(ToolBar1, &QWidget::customContextMenuRequested, pmChannels,
                     [menu = pmChannels, bar = ToolBar1](const QPoint& position) { menu->popup(bar->mapToGlobal(position)); });
}
