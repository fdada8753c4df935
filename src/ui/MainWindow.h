#pragma once

#include "base/ProgramFiles.h"
#include "base/Settings.h"
#include "ui/ChannelTree.h"
#include "ui/WindowGeometry.h"

#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QString>

#include <exception>
#include <memory>

class QLabel;
class QSplitter;
class TDVBVChannel;
class TGrabFileDocument;
class TMemIniFile;
class TPlayerWatcher;
class TPreviewChooser;
class TPreviewPane;
class TChannelFilterField;
class TPreviewArea;
class TfrmCheckCategories;
class TfrmTaskDialog;
struct THttpOptions;
struct TMainActions;

// The program's window, a view over a grab-file document: the channel tree with check boxes, the
// preview pane, the commands. It asks the server nothing by itself until the user selects a
// channel in an EPG view: loading the list is the start-up's business.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // The window asks the server settings.Connection names (the options dialog changes it), hands
    // the settings on to its test grabs and keeps the windows' places in places; programPlaces
    // name its settings file, help page and the folders its file dialogs start in; every request
    // it makes is bounded and proxied as http says. They, the document and the genre table (for
    // the XMLTV preview and the test grabs) outlive the window.
    TfrmMain(TGrabFileDocument& document, const TMemIniFile& EnglishGenres, TSettings& settings, TWindowPlaces& places,
             const TProgramPlaces& programPlaces, const THttpOptions& http, QWidget* parent = nullptr);
    ~TfrmMain() override;

    TGrabFileDocument& Document() const { return FDocument; }
    const TProgramPlaces& ProgramPlaces() const { return FProgramPlaces; }
    const THttpOptions& Http() const { return FHttp; }
    // From now on the caption names the document's grab file; until the first call it is the
    // initial one.
    void UpdateCaption();
    // The check-by-category window, modeless, in front.
    void ShowCategoryWindow();
    // Closes the window as the system asks (SIGTERM): unsaved ticks stay unsaved, and a close
    // question already up no longer holds the window whatever its answer.
    void EndWithoutAsking();

    void setVisible(bool visible) override;

signals:
    // The user chose to end the program.
    void Terminate();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void ConnectCommands();
    void CreateStatusBar();
    void ShowChannels();
    void ShowCheckedCount();
    void UpdateActionStates();
    const TDVBVChannel* SelectedChannel() const;
    void UpdateChannelInfoAndWindows();
    void PreviewFailed(const std::exception& error);
    // The pane shows a request's result: as text, or read back into the guide table.
    void ShowPreviewResult();

    // Where the file dialogs open: the folder last used, else the user's home folder when
    // installed, else the program folder.
    QString FileDialogFolder() const;
    // A file dialog's answer; a chosen file's folder is the next dialog's.
    QString FileDialogAnswer(const QString& name);
    void actFileOpenExecute();
    void actFileSaveAsExecute();
    void actFileSavePlaylistAsExecute();
    void actUncheckAllExecute();
    void actCheckAllExecute();
    void actExpandTreeViewExecute();
    void actCollapseTreeViewExecute();
    void actHelpExecute();
    void actAboutExecute();
    void actFocusMainFormExecute();
    void actTestGrabExecute();
    void actTuneExecute();
    void actEPGStatusExecute();
    void CheckEveryChannel(TCheckMode mode);

    TGrabFileDocument& FDocument;
    const TMemIniFile& FEnglishGenres;
    TSettings& FSettings;
    TWindowPlaces& FPlaces;
    const TProgramPlaces& FProgramPlaces;
    const THttpOptions& FHttp;
    std::unique_ptr<TMainActions> FActions;
    TPreviewChooser* FPreviewChooser;
    TPlayerWatcher* FPlayerWatcher;
    TChannelTreeView* tvChannels;
    TChannelFilterField* edFilter;
    QSplitter* Splitter1;
    TPreviewPane* reInfo;
    // The pane with the line above it that says what it shows, and the guide table.
    TPreviewArea* PreviewArea;
    // What the pane's request in flight will show, for that line.
    QPersistentModelIndex FRequestedNode;
    QString FRequestedSubject;
    bool FRequestedGuide = false;
    // The pane's last request was the EPG status, which F5 asks again.
    bool FRequestedStatus = false;
    QLabel* lblChecked;
    // Created with the main window and living as long: the grab progress dialog, shown modally for
    // each test grab, and the modeless check-by-category window.
    TfrmTaskDialog* frmTaskDialog;
    TfrmCheckCategories* frmCheckCategories;
    bool FEndRequested = false;
    // Set from a preview's failure until one succeeds or the user asks explicitly again.
    bool FPreviewFailing = false;
};
