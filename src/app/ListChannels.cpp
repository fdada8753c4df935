#include "app/ListChannels.h"

#include "app/CommandLine.h"
#include "app/GrabberConfig.h"
#include "app/RunReport.h"
#include "app/StopSignals.h"
#include "app/Usage.h"
#include "base/AtomicFile.h"
#include "base/Exceptions.h"
#include "base/MemIniFile.h"
#include "base/ProgramFolder.h"
#include "base/RunLog.h"
#include "base/TextFormat.h"
#include "channels/ChannelListLoad.h"
#include "channels/ChannelManager.h"
#include "channels/GrabFile.h"
#include "channels/Playlist.h"
#include "epg/OwnFiles.h"

#include <QFileInfo>

#include <cerrno>
#include <functional>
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

void WriteToStandardOutput(QByteArray bytes)
{
    if (isatty(STDOUT_FILENO) == 1)
        bytes = EscapeControlCharacters(QString::fromUtf8(bytes)).toUtf8();
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) != static_cast<std::size_t>(bytes.size())
        || std::fflush(stdout) != 0)
        throw EInOutError(QStringLiteral("Cannot write to standard output. ") + SystemErrorText(errno));
}

namespace {

// Why option may not write FILE, before anything is fetched: it is one of the program's own files
// (or one the run reads), or a file (a grab file trimmed by hand) that only --force may replace.
// Empty when it may.
QString RefusalOf(const QString& option, const QString& target, bool force, const QList<TOwnFile>& ownFiles)
{
    if (QString refusal = OwnFileRefusal(option, target, ownFiles); !refusal.isEmpty())
        return refusal;
    // A link to nowhere is a name someone made too: writing would replace it.
    if (!force && (QFileInfo::exists(target) || QFileInfo(target).isSymLink()))
        return QStringLiteral("%1 exists; %2 --force replaces it.").arg(target, option);
    return {};
}

// An argument error: its line, then the usage.
int ArgumentError(const QString& line)
{
    PrintOnStandardError(QStringLiteral("tvlistor: ") + line);
    std::fprintf(stderr, "\n%s", UsageText);
    return 1;
}

// A file the run may not write: the arguments were well-formed, so the line says all there is to
// say, and the usage would bury it.
int Refused(const QString& line)
{
    PrintOnStandardError(QStringLiteral("tvlistor: ") + line);
    std::fputs("See 'tvlistor --help' for the usage.\n", stderr);
    return 1;
}

// The settings of a run whose server a grabber configuration names, so that a back-end's user
// needs no settings file of their own; none, with the error logged, when it cannot be read.
std::optional<TSettings> GrabberConfigSettingsOrLog(const QString& configFile, TRunLog& log)
{
    try {
        return TSettings{.Connection = ReadGrabberConfig(configFile).Connection};
    } catch (const std::exception& e) {
        log.Add(ErrorLine(e), TLineKind::Error);
        return std::nullopt;
    }
}

void LogWarnings(const QStringList& warnings, TRunLog& log)
{
    for (const QString& warning : warnings)
        log.Add(warning, TLineKind::Warning);
}

// Runs work against the server of the settings file, or of serverFile, a grabber configuration,
// when one is given, as a face without a window does: the file must exist, failures become error
// lines, and standard error gets the report, its hints naming the keys of the file in use. work
// returns the outcome line of a success. Returns the exit code.
int RunAgainstServer(const TProgramPlaces& places, const QString& failureOutcome,
                     const std::function<QString(const TSettings&, TRunLog&)>& work, const QString& serverFile = {})
{
    TRunLog log;
    TRunEnd end{.Outcome = failureOutcome, .OutcomeOnTerminal = true};
    const std::optional<TSettings> settings = serverFile.isEmpty() ? ReadSettingsOrLog(places.SettingsFile, log)
                                                                   : GrabberConfigSettingsOrLog(serverFile, log);
    if (settings) {
        try {
            end.Outcome = work(*settings, log);
            end.Succeeded = true;
        } catch (const std::exception& e) {
            log.Add(ErrorLine(e), TLineKind::Error);
            if (const auto* failure = dynamic_cast<const EGetError*>(&e))
                end.RequestFailure = failure->Failure();
        }
    }
    ReportRunOnStderr(log, end, serverFile.isEmpty() ? places.SettingsFile : QStringLiteral("[Server] of ") + serverFile);
    return end.Succeeded ? 0 : 1;
}

} // namespace

int RunListChannels(const QStringList& arguments, const TProgramPlaces& places, const THttpOptions& http)
{
    const TEndSignals endSignals;
    QStringList files = arguments;
    const bool force = files.removeAll(QStringLiteral("--force")) > 0;
    if (files.size() > 1)
        return ArgumentError(QStringLiteral("--list-channels takes one FILE at most."));
    const QString target = files.isEmpty() ? QString() : places.NamedFile(files[0]);
    if (const QString refusal = target.isEmpty() ? QString() : RefusalOf(QStringLiteral("--list-channels"), target, force, ProgramFiles(places));
        !refusal.isEmpty())
        return Refused(refusal);
    return RunAgainstServer(places, QStringLiteral("tvlistor: no grab file written (exit code 1)"), [&target, &http](const TSettings& settings, TRunLog& log) {
        // The channels' records go before the file is written.
        const TChannelList list = [&] {
            TChannelManager manager;
            LogWarnings(LoadChannelList(manager, settings.Connection.BaseURL(), http), log);
            return EveryChannel(manager);
        }();
        if (target.isEmpty())
            WriteToStandardOutput(list.GrabFile.ToBytes());
        else
            WriteFileAtomically(target, list.GrabFile.ToBytes());
        return QStringLiteral("tvlistor: %1 channels (the %2 favourites first) written to %3")
            .arg(list.Channels)
            .arg(list.Favourites)
            .arg(target.isEmpty() ? QStringLiteral("standard output") : target);
    });
}

int RunPlaylist(const QStringList& arguments, const TProgramPlaces& places, const THttpOptions& http)
{
    const TEndSignals endSignals;
    QStringList files = arguments;
    const bool force = files.removeAll(QStringLiteral("--force")) > 0;
    if (files.isEmpty() || files.size() > 2)
        return ArgumentError(QStringLiteral("--playlist takes a FILE and at most one GRABFILE."));
    const QString target = places.NamedFile(files[0]);
    const QString grabFileName = files.size() > 1 ? places.NamedFile(files[1]) : QString();
    QList<TOwnFile> ownFiles = ProgramFiles(places);
    if (!grabFileName.isEmpty())
        ownFiles.append({grabFileName, QStringLiteral("grab file")});
    if (const QString refusal = RefusalOf(QStringLiteral("--playlist"), target, force, ownFiles); !refusal.isEmpty())
        return Refused(refusal);
    return RunAgainstServer(places, QStringLiteral("tvlistor: no playlist written (exit code 1)"), [&](const TSettings& settings, TRunLog& log) {
        QList<TGrabEntry> entries;
        if (!grabFileName.isEmpty()) {
            if (!QFileInfo(grabFileName).isFile())
                throw EFOpenError(grabFileName + QStringLiteral(" NOT FOUND"));
            entries = GrabEntries(TMemIniFile(grabFileName));
        }
        TChannelManager manager;
        LogWarnings(LoadChannelList(manager, settings.Connection.BaseURL(), http), log);
        if (grabFileName.isEmpty())
            entries = GrabEntries(EveryChannel(manager).GrabFile);
        QStringList missing;
        const QList<TPlaylistChannel> channels = PlaylistChannels(manager, entries, missing);
        for (const QString& key : missing)
            log.Add(QStringLiteral("Channel %1 of %2 is not in the server's channel list; left out.").arg(key, grabFileName),
                    TLineKind::Warning);
        SavePlaylist(target, channels, settings.Connection);
        return QStringLiteral("tvlistor: %1 channels written to %2").arg(channels.size()).arg(target);
    }, !grabFileName.isEmpty() && IsGrabberConfig(grabFileName) ? grabFileName : QString());
}
