/*
 * Holds the channel manager, the tree model built over it, the list of own files and the grab
 * file's name, and turns their state into captions and command enabling. New channel lists go
 * through ReplaceChannels or ClearChannels, which rebuild the model before ChannelsReplaced is
 * emitted, so listeners see the new tree. Open and Save clear the unsaved-changes flag only after
 * they succeed, and the check state's Changed signal is passed on as ChecksChanged.
 */
#include "ui/GrabFileDocument.h"

#include "base/Exceptions.h"
#include "base/ProgramFolder.h"
#include "base/Version.h"
#include "channels/GrabFile.h"
#include "epg/OwnFiles.h"

#include <QCoreApplication>

QString InitialMainCaption() { return QCoreApplication::translate("TfrmMain", "DVBViewer Media Server XMLTV EPG grabber"); }

QString MainCaption(const QString& grabFileName)
{
    QString caption = QCoreApplication::translate("TfrmMain", "DVBViewer Media Service XMLTV EPG grabber - %1").arg(ProgramVersion);
    if (!grabFileName.isEmpty())
        caption += QStringLiteral(" - [") + StripProgramFolder(grabFileName) + u']';
    return caption + QCoreApplication::translate("TfrmMain", " (Ctrl+F12)");
}

bool HasUnsavedChecks(const TCheckState& state) { return state.Modified() && state.CheckedCount() > 0; }

TActionEnabling ActionEnabling(const TCheckState& state, const QString& grabFileName, bool channelSelected)
{
    const bool anyChecked = state.CheckedCount() > 0;
    TActionEnabling enabling;
    // Save needs a name, unsaved changes and a tick, while Save As needs only a tick: with 3
    // channels ticked, modified and no file name yet, Save is off and Save As is on.
    enabling.FileSave = state.Modified() && !grabFileName.isEmpty() && anyChecked;
    enabling.FileSaveAs = anyChecked;
    enabling.UncheckAll = anyChecked;
    enabling.TestGrab = anyChecked;
    enabling.EPGStatus = channelSelected;
    return enabling;
}

TGrabFileDocument::TGrabFileDocument(QObject* parent) : QObject(parent)
{
    connect(&FChannelManager.CheckState(), &TCheckState::Changed, this, &TGrabFileDocument::ChecksChanged);
}

void TGrabFileDocument::ReplaceChannels(TChannelManager& loaded)
{
    FChannelManager.TakeChannels(loaded);
    // The model derives its nodes from the manager, so it must be rebuilt after TakeChannels and
    // before the signal.
    FTreeModel.Rebuild();
    emit ChannelsReplaced();
}

void TGrabFileDocument::ClearChannels()
{
    FChannelManager.Clear();
    FTreeModel.Rebuild();
    emit ChannelsReplaced();
}

void TGrabFileDocument::ChangeAllChecking(const TCheckPass& pass) { FTreeModel.ChangeAllChecking(pass); }

void TGrabFileDocument::Open(const QString& name)
{
    TCheckPass pass;
    pass.Mode = tmFileOpened;
    // If reading raises, nothing below runs, so the marks, the flag and the name stay as they
    // were.
    pass.OpenedChannels = ReadGrabFileChannelIds(name);
    ChangeAllChecking(pass);
    // ChangeAllChecking marks the set as changed, so the flag is cleared afterwards and a freshly
    // opened file counts as saved.
    FChannelManager.CheckState().SetModified(false);
    SetFileName(name);
}

void TGrabFileDocument::Save(const QString& name)
{
    // A file opened by mistake (the settings file) is never saved over.
    if (const QString refusal = OwnFileRefusal(QStringLiteral("Save"), name, FOwnFiles); !refusal.isEmpty())
        throw EFCreateError(refusal);
    SaveGrabFile(FChannelManager, name);
    // Reached only when SaveGrabFile returns, so a failed write keeps the unsaved-changes flag
    // set.
    FChannelManager.CheckState().SetModified(false);
}

void TGrabFileDocument::SaveAs(const QString& name)
{
    Save(name);
    // The name changes only after Save succeeded.
    SetFileName(name);
}

void TGrabFileDocument::SetFileName(const QString& name)
{
    FFileName = name;
    emit FileNameChanged();
}
