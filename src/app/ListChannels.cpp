#include "app/ListChannels.h"

#include "app/CommandLine.h"
#include "app/RunReport.h"
#include "app/Usage.h"
#include "base/AtomicFile.h"
#include "base/Exceptions.h"
#include "base/Globals.h"
#include "base/MemIniFile.h"
#include "base/RunLog.h"
#include "base/TextFormat.h"
#include "channels/ChannelListLoad.h"
#include "channels/ChannelManager.h"
#include "channels/GrabFile.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <unistd.h>
#include <utility>

// The window's own grab-file writer run twice: once with the favourites ticked, then with every
// channel, so the favourites keep their lines at the top.
TChannelList EveryChannel(TChannelManager& manager)
{
    TMemIniFile grabFile;
    TCheckState& marks = manager.CheckState();
    const std::vector<TDVBVChannel*> channels = manager.GetAllChannels();
    for (TDVBVChannel* channel : channels)
        marks.SetChecked(*channel, channel->IsFavorite);
    manager.CheckedToMemIniFile(grabFile);
    const qsizetype favourites = GrabEntries(grabFile).size();
    for (TDVBVChannel* channel : channels)
        marks.SetChecked(*channel, true);
    manager.CheckedToMemIniFile(grabFile);
    const qsizetype channelCount = GrabEntries(grabFile).size();
    return {std::move(grabFile), channelCount, favourites};
}

namespace {

// A terminal is shown the channel names' control characters escaped; a pipe or file gets the bytes.
void WriteToStandardOutput(QByteArray bytes)
{
    if (isatty(STDOUT_FILENO) == 1)
        bytes = EscapeControlCharacters(QString::fromUtf8(bytes)).toUtf8();
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) != static_cast<std::size_t>(bytes.size())
        || std::fflush(stdout) != 0)
        throw EInOutError(QStringLiteral("Cannot write to standard output. ") + SystemErrorText(errno));
}

// Why FILE may not be written, before anything is fetched: it is one of the program's own files, or
// a file (a grab file trimmed by hand) that only --force may replace. Empty when it may.
QString RefusalOf(const QString& target, bool force, const TProgramPlaces& places)
{
    for (const TOwnFile& own : ProgramFiles(places))
        if (SameFile(target, own.FileName))
            return QStringLiteral("--list-channels would overwrite the %1 %2.").arg(own.What, own.FileName);
    if (!force && QFileInfo::exists(target))
        return QStringLiteral("%1 exists; --list-channels --force replaces it.").arg(target);
    return {};
}

} // namespace

int RunListChannels(const QStringList& arguments, const TProgramPlaces& places)
{
    QStringList files = arguments;
    const bool force = files.removeAll(QStringLiteral("--force")) > 0;
    if (files.size() > 1) {
        std::fprintf(stderr, "tvlistor: --list-channels takes one FILE at most.\n\n%s", UsageText);
        return 1;
    }
    const QString target = files.isEmpty() ? QString() : places.NamedFile(files[0]);
    if (const QString refusal = target.isEmpty() ? QString() : RefusalOf(target, force, places); !refusal.isEmpty()) {
        std::fprintf(stderr, "tvlistor: %s\n\n%s", refusal.toLocal8Bit().constData(), UsageText);
        return 1;
    }
    // No window: the settings file must exist, and errors are collected as an unattended run's are.
    TRunLog log;
    TRunEnd end{.Outcome = QStringLiteral("tvlistor: no grab file written (exit code 1)"), .OutcomeOnTerminal = true};
    if (const std::optional<TSettings> settings = ReadSettingsOrLog(places.SettingsFile, log)) {
        try {
            TChannelManager manager;
            LoadChannelList(manager, settings->Connection.BaseURL());
            const TChannelList list = EveryChannel(manager);
            if (target.isEmpty())
                WriteToStandardOutput(list.GrabFile.ToBytes());
            else
                WriteFileAtomically(target, list.GrabFile.ToBytes());
            end.Succeeded = true;
            end.Outcome = QStringLiteral("tvlistor: %1 channels (the %2 favourites first) written to %3")
                              .arg(list.Channels)
                              .arg(list.Favourites)
                              .arg(target.isEmpty() ? QStringLiteral("standard output") : target);
        } catch (const std::exception& e) {
            log.Add(ErrorLine(e), TLineKind::Error);
            if (const auto* failure = dynamic_cast<const EGetError*>(&e))
                end.RequestFailure = failure->Failure();
        }
    }
    ReportRunOnStderr(log, end, places.SettingsFile);
    return end.Succeeded ? 0 : 1;
}
