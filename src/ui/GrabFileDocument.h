#pragma once

#include "channels/ChannelManager.h"
#include "epg/OwnFiles.h"
#include "ui/ChannelTree.h"

#include <QObject>
#include <QString>

#include <utility>

class TCheckState;

// The caption before the channel list is loaded for the first time.
QString InitialMainCaption();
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

// What the main window edits: the server's channels with their check marks, the tree model over
// them, and the grab file they were last opened from or saved to. Windows are views over it: they
// ask it and listen to it, and it knows nothing of them.
class TGrabFileDocument : public QObject {
    Q_OBJECT
public:
    explicit TGrabFileDocument(QObject* parent = nullptr);

    TChannelManager& ChannelManager() { return FChannelManager; }
    const TChannelManager& ChannelManager() const { return FChannelManager; }
    TChannelTreeModel& TreeModel() { return FTreeModel; }
    const TChannelTreeModel& TreeModel() const { return FTreeModel; }
    const TCheckState& CheckState() const { return FChannelManager.CheckState(); }

    // Empty until the first successful open or save-as.
    const QString& FileName() const { return FFileName; }
    QString Caption() const { return MainCaption(FFileName); }
    bool HasUnsavedChecks() const { return ::HasUnsavedChecks(CheckState()); }
    TActionEnabling Enabling(bool channelSelected) const
    {
        return ActionEnabling(CheckState(), FFileName, channelSelected);
    }

    // Takes the channels of a freshly loaded list (leaving `loaded` empty); nothing is ticked.
    void ReplaceChannels(TChannelManager& loaded);
    // Drops every channel, as after a list that failed to load.
    void ClearChannels();
    // Applies a pass to every channel's mark.
    void ChangeAllChecking(const TCheckPass& pass);

    // Ticks exactly the channels the grab file names. Every key is converted before a single mark
    // changes, so a bad key (raised) changes nothing.
    void Open(const QString& name);
    // The files a save must never replace: the program's own (epg/OwnFiles.h).
    void SetOwnFiles(QList<TOwnFile> files) { FOwnFiles = std::move(files); }
    // Writes the ticked channels; a file that cannot be written or is one of the program's own
    // (raised) keeps name and changes.
    void Save(const QString& name);
    void SaveAs(const QString& name);

signals:
    // The grab file's name changed, and with it the caption.
    void FileNameChanged();
    // The ticked count or the unsaved-changes flag may have changed.
    void ChecksChanged();
    // A new channel list replaced the old one.
    void ChannelsReplaced();

private:
    void SetFileName(const QString& name);

    TChannelManager FChannelManager;
    QList<TOwnFile> FOwnFiles;
    TChannelTreeModel FTreeModel{FChannelManager};
    QString FFileName;
};
