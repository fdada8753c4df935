#include "app/ListChannels.h"

#include "app/CommandLine.h"
#include "app/RunReport.h"
#include "app/Usage.h"
#include "base/AtomicFile.h"
#include "base/Exceptions.h"
#include "base/Globals.h"
#include "base/MemIniFile.h"
#include "base/RunLog.h"
#include "channels/ChannelListLoad.h"
#include "channels/ChannelManager.h"
#include "channels/GrabFile.h"

#include <cerrno>
#include <cstdio>

namespace {

struct TChannelList {
    QByteArray GrabFile;
    qsizetype Channels = 0;
    qsizetype Favourites = 0;
};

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
    return {grabFile.ToBytes(), GrabEntries(grabFile).size(), favourites};
}

void WriteToStandardOutput(const QByteArray& bytes)
{
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) != static_cast<std::size_t>(bytes.size())
        || std::fflush(stdout) != 0)
        throw EInOutError(QStringLiteral("Cannot write to standard output. ") + SystemErrorText(errno));
}

} // namespace

int RunListChannels(const QStringList& arguments)
{
    if (arguments.size() > 1) {
        std::fprintf(stderr, "tvlistor: --list-channels takes one FILE at most.\n\n%s", UsageText);
        return 1;
    }
    // No window: the settings file must exist, and errors are collected as an unattended run's are.
    TRunLog log;
    TRunEnd end{.Outcome = QStringLiteral("tvlistor: no grab file written (exit code 1)"), .OutcomeOnTerminal = true};
    if (const std::optional<TSettings> settings = ReadSettingsOrLog(log)) {
        try {
            TChannelManager manager;
            LoadChannelList(manager, settings->Connection.BaseURL());
            const TChannelList list = EveryChannel(manager);
            QString target = QStringLiteral("standard output");
            if (arguments.isEmpty()) {
                WriteToStandardOutput(list.GrabFile);
            } else {
                target = ExpandToProgramFolder(arguments[0]);
                WriteFileAtomically(target, list.GrabFile);
            }
            end.Succeeded = true;
            end.Outcome = QStringLiteral("tvlistor: %1 channels (the %2 favourites first) written to %3")
                              .arg(list.Channels)
                              .arg(list.Favourites)
                              .arg(target);
        } catch (const std::exception& e) {
            log.Add(ErrorLine(e), TLineKind::Error);
            if (const auto* failure = dynamic_cast<const EGetError*>(&e))
                end.RequestFailure = failure->Failure();
        }
    }
    ReportRunOnStderr(log, end);
    return end.Succeeded ? 0 : 1;
}
