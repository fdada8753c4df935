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
    const qsizetype bar = hint.indexOf(u'|');
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

QAction* NewAction(QMainWindow& window, const char* name, const QString& caption, const QKeySequence& shortcut = {},
                   const QString& hint = {})
{
    auto* action = new QAction(caption, &window);
    action->setObjectName(QLatin1String(name));
    // Tool-bar buttons show the caption as it stands, dots included.
    action->setIconText(caption);
    action->setShortcut(shortcut);
    // The shortcuts work from the check-by-category window too, so Ctrl+R and Ctrl+F12 switch
    // between the two.
    action->setShortcutContext(Qt::ApplicationShortcut);
    if (!hint.isEmpty())
        SetHint(action, hint);
    window.addAction(action);
    return action;
}

QKeySequence Keys(const char* text) { return QKeySequence(QLatin1String(text)); }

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
    actFileOpen = NewAction(window, "actFileOpen", QStringLiteral("Open..."), Keys("Ctrl+O"),
                            QStringLiteral("Opens an existing file in work folder"));
    actFileSaveAs = NewAction(window, "actFileSaveAs", QStringLiteral("Save As..."), Keys("Ctrl+V"),
                              QStringLiteral("Saves the file in work folder with a new name"));
    actFileSavePlaylistAs = NewAction(window, "actFileSavePlaylistAs", QStringLiteral("Save Playlist As..."), {},
                                      QStringLiteral("Saves the checked channels as an M3U playlist for IPTV players"));
    actFileSave = NewAction(window, "actFileSave", QStringLiteral("Save"), Keys("Ctrl+S"),
                            QStringLiteral("Saves the file in work folder with current name"));
    actTestGrab = NewAction(window, "actTestGrab", QStringLiteral("Test Grab..."), Keys("Ctrl+B"),
                            QStringLiteral("Grab checked to an XMLTV File"));
    actExit = NewAction(window, "actExit", QStringLiteral("Exit"), Keys("Ctrl+X"), QStringLiteral("Exit|Quits the application"));
    actViewChannelInfo = NewAction(window, "actViewChannelInfo", QStringLiteral("Channel Info"), Keys("Ctrl+F"),
                                   QStringLiteral("View detailed channel information"));
    actViewDMSEPG = NewAction(window, "actViewDMSEPG", QStringLiteral("DVBViewer Media Server EPG"), Keys("Ctrl+E"),
                              QStringLiteral("View Selected DVBViewer Media Server XML EPG"));
    actViewXmltvEPG = NewAction(window, "actViewXmltvEPG", QStringLiteral("XMLTV EPG"), Keys("Ctrl+M"),
                                QStringLiteral("View Selected (DVB/MHW/Extern) as XMLTV"));
    actViewGuide = NewAction(window, "actViewGuide", QStringLiteral("Guide"), Keys("Ctrl+G"),
                             QStringLiteral("View Selected (DVB/MHW/Extern) as a table of programmes"));
    actGrabDVB = NewAction(window, "actGrabDVB", QStringLiteral("Grab/Preview DVB EPG"), {},
                           QStringLiteral("View DVBViewer Media Server DVB EPG"));
    actGrabMHW = NewAction(window, "actGrabMHW", QStringLiteral("Grab/Preview MHW EPG"), {},
                           QStringLiteral("View DVBViewer Media Server MHW EPG"));
    actGrabExtern = NewAction(window, "actGrabExtern", QStringLiteral("Grab/Preview Extern EPG"), {},
                              QStringLiteral("View DVBViewer Media Server Extern EPG"));
    actViewFromNow = NewAction(window, "actViewFromNow", QStringLiteral("View EPG from now and forward"));
    actViewAll = NewAction(window, "actViewAll", QStringLiteral("View all EPG"));
    actCheckingByCategoryAndRoot = NewAction(window, "actCheckingByCategoryAndRoot", QStringLiteral("By Root and Category..."),
                                             Keys("Ctrl+R"));
    actUncheckAll = NewAction(window, "actUncheckAll", QStringLiteral("Uncheck All"), Keys("Ctrl+U"),
                              QStringLiteral("Unchecks all channels"));
    actCheckAll = NewAction(window, "actCheckAll", QStringLiteral("Check All"));
    actInvertChecking = NewAction(window, "actInvertChecking", QStringLiteral("Invert Checking"));
    actExpandTreeView = NewAction(window, "actExpandTreeView", QStringLiteral("Expand TreeView"));
    actCollapseTreeView = NewAction(window, "actCollapseTreeView", QStringLiteral("Collapse TreeView"));
    actTune = NewAction(window, "actTune", QStringLiteral("Tune DVBViewer"), Keys("F9"));
    actEPGStatus = NewAction(window, "actEPGStatus", QStringLiteral("EPG Status"), Keys("F4"));
    actSettings = NewAction(window, "actSettings", QStringLiteral("Settings..."));
    actHelp = NewAction(window, "actHelp", QStringLiteral("Help..."), Keys("F1"));
    actAbout = NewAction(window, "actAbout", QStringLiteral("About..."));
    actFocusMainForm = NewAction(window, "actFocusMainForm", QString(), Keys("Ctrl+F12"));
    actFocusFilter = NewAction(window, "actFocusFilter", QString(), Keys("Ctrl+L"));

    RadioGroup(&window, {actViewChannelInfo, actViewDMSEPG, actViewXmltvEPG, actViewGuide});
    RadioGroup(&window, {actGrabDVB, actGrabMHW, actGrabExtern});
    RadioGroup(&window, {actViewFromNow, actViewAll});

    const struct {
        QAction* action;
        const char* icon;
    } icons[] = {
        {actFileOpen, "open"},           {actFileSave, "save"},         {actFileSaveAs, "save-as"},
        {actTestGrab, "test-grab"},      {actUncheckAll, "uncheck-all"}, {actViewChannelInfo, "channel-info"},
        {actViewDMSEPG, "dms-epg"},      {actViewXmltvEPG, "xmltv-epg"}, {actGrabDVB, "grab-dvb"},
        {actGrabMHW, "grab-mhw"},        {actGrabExtern, "grab-extern"},
    };
    for (const auto& [action, icon] : icons)
        action->setIcon(SvgIcon(QLatin1String(icon)));
    // The tool bar says it shorter.
    actViewDMSEPG->setIconText(QStringLiteral("DMS EPG"));
    actGrabDVB->setIconText(QStringLiteral("Grab DVB"));
    actGrabMHW->setIconText(QStringLiteral("Grab MHW"));
    actGrabExtern->setIconText(QStringLiteral("Grab Extern"));
    // Enabled by the player watcher once a player runs.
    actTune->setEnabled(false);

    CreateMenus(window);
    CreateToolBar(window);
}

void TMainActions::CreateMenus(QMainWindow& window)
{
    QMenuBar* bar = window.menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("File"));
    file->addActions({actFileOpen, actFileSaveAs, actFileSave, actFileSavePlaylistAs, actTestGrab, actExit});
    QMenu* view = bar->addMenu(QStringLiteral("View"));
    view->addActions({actViewChannelInfo, actViewDMSEPG, actViewXmltvEPG, actViewGuide});
    view->addSeparator();
    view->addActions({actGrabDVB, actGrabMHW, actGrabExtern});
    view->addSeparator();
    view->addActions({actViewFromNow, actViewAll});
    QMenu* checking = bar->addMenu(QStringLiteral("Check/Uncheck"));
    checking->addActions({actCheckingByCategoryAndRoot, actUncheckAll, actCheckAll, actInvertChecking});
    QMenu* options = bar->addMenu(QStringLiteral("Options"));
    options->addAction(actSettings);
    QMenu* help = bar->addMenu(QStringLiteral("Help"));
    help->addActions({actHelp, actAbout});

    pmChannels = new QMenu(&window);
    pmChannels->setObjectName(QStringLiteral("pmChannels"));
    pmChannels->addActions({actExpandTreeView, actCollapseTreeView, actTune, actEPGStatus});
}

void TMainActions::CreateToolBar(QMainWindow& window)
{
    ToolBar1 = new QToolBar(&window);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(32, 32));
    window.addToolBar(Qt::LeftToolBarArea, ToolBar1);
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
    QObject::connect(ToolBar1, &QWidget::customContextMenuRequested, pmChannels,
                     [menu = pmChannels, bar = ToolBar1](const QPoint& position) { menu->popup(bar->mapToGlobal(position)); });
}
