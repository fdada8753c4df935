#pragma once

#include "base/Connection.h"
#include "ui/RequestRunner.h"
#include "ui/WindowGeometry.h"

#include <QObject>

class TfrmMain;

// The window face's start, once the main window is on the screen: ask the server for its version;
// when it answers, load the channel list; when it does not, ask for other connection settings
// first, and a cancelled dialog ends the program. The check-by-category window that was open at
// the last exit opens again, after the list (or beside the settings dialog when the server did not
// answer). The requests run off the window's thread; destroying the object abandons them.
class TWindowStartup : public QObject {
    Q_OBJECT
public:
    // Asks the server connection names; the settings dialog shown instead may change it. Both
    // arguments outlive the object.
    TWindowStartup(TfrmMain& window, TConnection& connection, const TWindowPlaces& places, QObject* parent = nullptr);

    // Begins once the event loop runs, so the window stands behind whatever comes next.
    void Start();

signals:
    // The user cancelled the settings asked for instead of a list: the program ends.
    void Cancelled();
    // The list is shown, or its failure was; nothing of the start-up is left to come.
    void Finished();

private:
    void Probe();
    void ProbeAnswered(bool answered);
    void AskForSettings();
    void LoadChannelList();
    void ReopenCategoryWindow();

    TfrmMain& FWindow;
    TConnection& FConnection;
    const TWindowPlaces& FPlaces;
    // Why the server did not answer the probe, in a few words.
    QString FProbeFailure;
    TRequestRunner FRunner;
};
