#include "app/GrabberRun.h"

#include "app/GrabberConfig.h"
#include "app/ListChannels.h"
#include "app/StopSignals.h"
#include "base/AtomicFile.h"
#include "base/Exceptions.h"
#include "base/IntegerText.h"
#include "base/MemIniFile.h"
#include "base/RunLog.h"
#include "base/ServerZone.h"
#include "base/Version.h"
#include "channels/ChannelListLoad.h"
#include "channels/ChannelManager.h"
#include "epg/Genres.h"
#include "epg/GrabPipeline.h"
#include "epg/GrabberGuide.h"
#include "epg/XmltvText.h"
#include "server/ConnectionHint.h"

#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <functional>
#include <unistd.h>
#include <cstring>
#include <optional>

namespace {

// DVB's event schedule reaches 64 days ahead at most, and no other source the server reads
// holds more: more days, or an offset further away, could only ask for nothing.
constexpr int MaxDays = 64;

const char GrabberUsage[] =
    "Usage: tv_grab_zz_tvlistor [--config-file FILE] [--days N] [--offset N] [--output FILE] [--quiet]\n"
    "       tv_grab_zz_tvlistor --configure [--config-file FILE]\n"
    "       tv_grab_zz_tvlistor --list-channels [--config-file FILE] [--output FILE]\n"
    "       tv_grab_zz_tvlistor --description | --capabilities | --version | --help\n"
    "\n"
    "An XMLTV grabber for the programme guide of a DVBViewer Media Server, for TV back-ends such as\n"
    "tvheadend and MythTV. --configure asks for the server and the channels and writes FILE\n"
    "(default ~/.xmltv/tv_grab_zz_tvlistor.conf). A grab writes the guide of the configured channels\n"
    "from local midnight of today plus --offset days (default 0, at most 64 either way), for --days\n"
    "days (default: all the server has; at most 64, what DVB's schedule can hold), to standard output\n"
    "or FILE. --quiet: nothing on standard error unless it fails. SIGTERM, SIGINT or SIGQUIT end a\n"
    "run without leaving a part of FILE behind. A channel whose request fails is left out and named\n"
    "on standard error.\n"
    "--list-channels writes every channel of the server. Exit code 0 on success, 1 otherwise.\n";

int UsageError(const QString& problem)
{
    PrintOnStandardError(GrabberName + QStringLiteral(": ") + problem);
    std::fprintf(stderr, "\n%s", GrabberUsage);
    return 1;
}

// What write puts into a descriptor, for a terminal that is to be shown it escaped.
QByteArray WrittenToMemory(const std::function<bool(int fd)>& write)
{
    const int fd = ::memfd_create("tv_grab_zz_tvlistor", MFD_CLOEXEC);
    QFile memory;
    if (fd < 0 || !write(fd) || ::lseek(fd, 0, SEEK_SET) != 0 || !memory.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        throw EInOutError(QStringLiteral("Cannot write to standard output. ") + SystemErrorText(error));
    }
    return memory.readAll();
}

// The guide or the channel list, written by write, to standard output or to FILE.
void Deliver(const std::function<bool(int fd)>& write, const QString& output)
{
    if (!output.isEmpty()) {
        if (const TAccessTaken taken = WriteFileAtomically(output, write); taken.GroupLost)
            PrintOnStandardError(GrabberName + QStringLiteral(": WARNING: ") + GroupNotKeptWarning(output, *taken.GroupLost));
    } else if (isatty(STDOUT_FILENO) == 1)
        WriteToStandardOutput(WrittenToMemory(write));
    else if (!write(STDOUT_FILENO))
        throw EInOutError(QStringLiteral("Cannot write to standard output. ") + SystemErrorText(errno));
}

// Programme elements wait here until the channel elements, which come first, are known: a file
// without a name, so that nothing is left behind and memory does not grow with the guide.
class TSpool {
public:
    TSpool()
    {
        const QByteArray folder = QFile::encodeName(QDir::tempPath());
        FHandle = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (FHandle < 0) {
            // A file system without unnamed files: a private name, gone at once.
            QByteArray name = folder + "/tv_grab_zz_tvlistor.XXXXXX";
            FHandle = ::mkostemp(name.data(), O_CLOEXEC);
            if (FHandle >= 0)
                ::unlink(name.constData());
        }
        if (FHandle < 0)
            RaiseCreateError(QDir::tempPath(), SystemErrorText(errno));
    }
    ~TSpool() { ::close(FHandle); }
    TSpool(const TSpool&) = delete;
    TSpool& operator=(const TSpool&) = delete;

    void Add(const QByteArray& bytes)
    {
        if (!WriteAll(FHandle, bytes))
            throw EInOutError(QStringLiteral("Cannot write to a temporary file in %1. %2").arg(QDir::tempPath(), SystemErrorText(errno)));
    }

    // Everything added, to fd; false with errno set on failure, ECANCELED once stop is set.
    bool CopyTo(int fd, const std::atomic<bool>& stop) const
    {
        // Slices small enough that a stop never waits long.
        constexpr std::size_t sliceSize = std::size_t{8} << 20;
        off_t offset = 0;
        // The kernel copies without a detour through this process where it can.
        for (ssize_t sent = 1; sent != 0;) {
            if (stop) {
                errno = ECANCELED;
                return false;
            }
            sent = ::sendfile(fd, FHandle, &offset, sliceSize);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && errno != EINVAL && errno != ENOSYS)
                return false;
            if (sent < 0)
                break;
        }
        if (offset == ::lseek(FHandle, 0, SEEK_END))
            return true;
        QByteArray buffer(1 << 18, Qt::Uninitialized);
        for (;;) {
            if (stop) {
                errno = ECANCELED;
                return false;
            }
            const ssize_t got = ::pread(FHandle, buffer.data(), static_cast<size_t>(buffer.size()), offset);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return got == 0;
            if (!WriteAll(fd, QByteArray::fromRawData(buffer.constData(), got)))
                return false;
            offset += got;
        }
    }

private:
    int FHandle = -1;
};

QString Target(const QString& output) { return output.isEmpty() ? QStringLiteral("standard output") : output; }

// Under a stop, whatever failed (a write cut short, say) failed because of it.
void ReportFailure(const std::exception& e, const QString& configFile, const std::atomic<bool>& stop)
{
    if (stop)
        PrintOnStandardError(GrabberName + QStringLiteral(": Aborted by user"));
    else
        ReportGrabberFailure(e, configFile);
}

// Where a guide's logos lie: never with the login, as others read the guide.
QString LogoServer(const TConnection& connection) { return BuildBaseURL({}, {}, connection.IP, connection.Port); }

// Logos and numbers come with the server's channel list, not with the guide: a guide without them
// is still the guide, so a failure to get the list is said and the grab goes on. A server that
// does not answer or refuses the login would fail the grab alike: that failure ends the run as is.
QHash<QString, TChannelLook> ChannelLooksOrNone(const TGrabberConfig& config, const THttpOptions& http, const std::atomic<bool>& stop)
{
    try {
        TChannelManager manager;
        LoadChannelListWithoutFavourites(manager, config.Connection.BaseURL(), http, &stop);
        return EntryLooks(manager, config.Channels);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        const auto* failure = dynamic_cast<const EGetError*>(&e);
        if (failure && (failure->Failure().Step == TGetStep::Reply
                        || (failure->Failure().Step == TGetStep::Status && failure->Failure().HttpStatus == 401)))
            throw;
        PrintOnStandardError(QStringLiteral("%1: the server's channel list could not be read (%2): the guide has no logos or channel numbers.")
                      .arg(GrabberName, failure ? ShortFailureReason(failure->Failure()) : ExceptionMessage(e)));
        return {};
    }
}

int ListChannels(const QString& configFile, const QString& output, bool quiet, const TProgramPlaces& places, const THttpOptions& http)
{
    std::atomic<bool> stop = false;
    const TStopFlagSignals stopSignals(stop);
    try {
        const TGrabberConfig config = ReadGrabberConfigOrGrabFile(configFile, places.SettingsFile);
        // The channels' records go before the document is written.
        QHash<QString, TChannelLook> looks;
        const QList<TGrabEntry> entries = [&] {
            TChannelManager manager;
            for (const QString& warning : LoadChannelList(manager, config.Connection.BaseURL(), http, &stop))
                PrintOnStandardError(GrabberName + QStringLiteral(": ") + warning);
            QList<TGrabEntry> every = GrabEntries(EveryChannel(manager).GrabFile);
            looks = EntryLooks(manager, every);
            return every;
        }();
        const QString logoServer = LogoServer(config.Connection);
        // A megabyte at a time: the document is several times as long as the server's list.
        Deliver(
            [&](int fd) {
                QByteArray piece = XmltvDocumentHead().toUtf8();
                for (const TGrabEntry& entry : entries) {
                    piece += GrabberChannelElement(entry, looks.value(entry.Key), logoServer).toUtf8();
                    if (piece.size() >= (qsizetype{1} << 20)) {
                        if (!WriteAll(fd, piece))
                            return false;
                        piece.resize(0);
                    }
                }
                return WriteAll(fd, piece + XmltvDocumentTail.toUtf8());
            },
            output);
        if (!quiet)
            PrintOnStandardError(QStringLiteral("%1: %2 channels written to %3").arg(GrabberName).arg(entries.size()).arg(Target(output)));
        return 0;
    } catch (const std::exception& e) {
        ReportFailure(e, ServerFileOf(configFile, places.SettingsFile), stop);
        return 1;
    }
}

int Grab(const QString& configFile, const QString& output, int offset, std::optional<int> days, bool quiet,
         const TProgramPlaces& places, const THttpOptions& http)
{
    std::atomic<bool> stop = false;
    const TStopFlagSignals stopSignals(stop);
    try {
        const TGrabberConfig config = ReadGrabberConfigOrGrabFile(configFile, places.SettingsFile);
        if (config.Channels.isEmpty())
            throw EFOpenError(QStringLiteral("%1 names no channel: run %2 --configure.").arg(configFile, GrabberName));
        TSpool spool;
        const TConnection& server = config.Connection;
        const TGrabberJob job{.BaseURL = server.BaseURL(),
                              .ServerZone = server.ServerTimeZone,
                              .Http = http,
                              .Kind = config.Kind,
                              .Channels = config.Channels,
                              .FirstDay = ServerToday(server.ServerTimeZone).addDays(offset),
                              .Days = days,
                              .Genres = TMemIniFile(GenreFileName(places)),
                              .Looks = ChannelLooksOrNone(config, http, stop),
                              .LogoServer = LogoServer(server)};
        const TGrabberGuide guide = GrabberGuide(job, [&spool](const QByteArray& programmes) { spool.Add(programmes); }, stop);
        const QByteArray tail = XmltvDocumentTail.toUtf8();
        Deliver([&](int fd) { return WriteAll(fd, guide.Head) && spool.CopyTo(fd, stop) && WriteAll(fd, tail); }, output);
        // A guide without some of its channels is a partial failure, said even when quiet.
        for (const TLeftOutChannel& channel : guide.LeftOut)
            PrintOnStandardError(QStringLiteral("%1: channel %2 (%3) left out: %4")
                          .arg(GrabberName, channel.Entry.Value, channel.Entry.Key, channel.Reason));
        if (!quiet && guide.ChannelsNamedOtherwise > 0)
            PrintOnStandardError(GrabberName + QStringLiteral(": ") + ChannelsNamedOtherwiseText(guide.ChannelsNamedOtherwise));
        if (!quiet)
            PrintOnStandardError(QStringLiteral("%1: %2 programmes of %3 channels written to %4")
                          .arg(GrabberName)
                          .arg(guide.Programmes)
                          .arg(guide.Channels)
                          .arg(Target(output)));
        return 0;
    } catch (const std::exception& e) {
        ReportFailure(e, ServerFileOf(configFile, places.SettingsFile), stop);
        return 1;
    }
}

} // namespace

void SilenceQtMessages()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

bool IsGrabberCall(int argc, char* argv[])
{
    // The name called, not the executable a link leads to.
    return (argc > 0 && QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() == GrabberName)
        || (argc > 1 && std::strcmp(argv[1], "--grabber") == 0);
}

int RunGrabber(const QStringList& arguments, const TProgramPlaces& places, const THttpOptions& http, bool settingsGiven)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption description(QStringLiteral("description"));
    const QCommandLineOption capabilities(QStringLiteral("capabilities"));
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption configure(QStringLiteral("configure"));
    const QCommandLineOption listChannels(QStringLiteral("list-channels"));
    const QCommandLineOption configFile(QStringLiteral("config-file"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption days(QStringLiteral("days"), QString(), QStringLiteral("N"));
    const QCommandLineOption offset(QStringLiteral("offset"), QString(), QStringLiteral("N"));
    const QCommandLineOption output(QStringLiteral("output"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption quiet(QStringLiteral("quiet"));
    parser.addOptions({description, capabilities, version, help, configure, listChannels, configFile, days, offset, output, quiet});
    // QCommandLineParser takes the first argument as the program's name.
    if (!parser.parse(QStringList{GrabberName} + arguments))
        return UsageError(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return UsageError(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));

    if (parser.isSet(help)) {
        std::fputs(GrabberUsage, stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", GrabberName.toLocal8Bit().constData(), ProgramVersion.toUtf8().constData());
        return 0;
    }
    if (parser.isSet(description)) {
        std::printf("DVBViewer Media Server (Tvlistor)\n");
        return 0;
    }
    if (parser.isSet(capabilities)) {
        std::printf("baseline\nmanualconfig\n");
        return 0;
    }

    std::optional<int> dayCount;
    if (parser.isSet(days)) {
        dayCount = ParseDecimalInt32(parser.value(days));
        if (!dayCount || *dayCount < 1)
            return UsageError(QStringLiteral("--days takes a whole number of days from 1 on"));
        // As XMLTV grabbers do: as many days as there can be.
        dayCount = std::min(*dayCount, MaxDays);
    }
    int dayOffset = 0;
    if (parser.isSet(offset)) {
        const std::optional<int> value = ParseDecimalInt32(parser.value(offset));
        if (!value || *value < -MaxDays || *value > MaxDays)
            return UsageError(QStringLiteral("--offset takes a whole number of days from -%1 to %1").arg(MaxDays));
        dayOffset = *value;
    }
    const QString config = parser.isSet(configFile) ? parser.value(configFile) : DefaultGrabberConfigFile();
    // Only a grab file takes its server from a settings file; one that would not be read is a mistake.
    if (settingsGiven && (parser.isSet(configure) || IsGrabberConfig(config))) {
        PrintOnStandardError(GrabberName + QStringLiteral(": --settings is not an option of the grabber; use --config-file FILE."));
        return 1;
    }
    if (parser.isSet(configure))
        return ConfigureGrabber(config, stdin, http);
    if (parser.isSet(output)) {
        if (const QString refusal = OwnFileRefusal(QStringLiteral("--output"), parser.value(output), ProgramFiles(places) << GrabberConfigFile(config));
            !refusal.isEmpty()) {
            PrintOnStandardError(GrabberName + QStringLiteral(": ") + refusal);
            return 1;
        }
    }
    if (parser.isSet(listChannels))
        return ListChannels(config, parser.value(output), parser.isSet(quiet), places, http);
    return Grab(config, parser.value(output), dayOffset, dayCount, parser.isSet(quiet), places, http);
}
