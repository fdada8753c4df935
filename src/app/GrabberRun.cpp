#include "app/GrabberRun.h"

#include "app/GrabberConfig.h"
#include "app/ListChannels.h"
#include "base/AtomicFile.h"
#include "base/Exceptions.h"
#include "base/IntegerText.h"
#include "channels/ChannelListLoad.h"
#include "channels/ChannelManager.h"
#include "epg/GrabberGuide.h"
#include "epg/XmltvText.h"
#include "server/ConnectionHint.h"

#include <QCommandLineParser>
#include <QDate>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

const char GrabberUsage[] =
    "Usage: tv_grab_zz_tvlistor [--config-file FILE] [--days N] [--offset N] [--output FILE] [--quiet]\n"
    "       tv_grab_zz_tvlistor --configure [--config-file FILE]\n"
    "       tv_grab_zz_tvlistor --list-channels [--config-file FILE] [--output FILE]\n"
    "       tv_grab_zz_tvlistor --description | --capabilities | --version | --help\n"
    "\n"
    "An XMLTV grabber for the programme guide of a DVBViewer Media Server, for TV back-ends such as\n"
    "tvheadend and MythTV. --configure asks for the server and the channels and writes FILE\n"
    "(default ~/.xmltv/tv_grab_zz_tvlistor.conf). A grab writes the guide of the configured channels\n"
    "from local midnight of today plus --offset days (default 0), for --days days (default: all the\n"
    "server has), to standard output or FILE. --quiet: nothing on standard error unless it fails.\n"
    "--list-channels writes every channel of the server. Exit code 0 on success, 1 otherwise.\n";

void PrintLine(const QString& line) { std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData()); }

int UsageError(const QString& problem)
{
    std::fprintf(stderr, "%s: %s\n\n%s", GrabberName.toLocal8Bit().constData(), problem.toLocal8Bit().constData(), GrabberUsage);
    return 1;
}

// The guide or the channel list to standard output or to FILE.
void Deliver(const QByteArray& document, const QString& output)
{
    if (output.isEmpty())
        WriteToStandardOutput(document);
    else
        WriteFileAtomically(output, document);
}

QString Target(const QString& output) { return output.isEmpty() ? QStringLiteral("standard output") : output; }

int ListChannels(const QString& configFile, const QString& output, bool quiet)
{
    TGrabberConfig config;
    try {
        config = ReadGrabberConfig(configFile);
        TChannelManager manager;
        LoadChannelList(manager, config.BaseURL());
        const QList<TGrabEntry> entries = GrabEntries(EveryChannel(manager).GrabFile);
        QString document = XmltvDocumentHead();
        for (const TGrabEntry& entry : entries)
            document += XmltvChannelElement(entry.Key, entry.Value);
        Deliver((document + XmltvDocumentTail).toUtf8(), output);
        if (!quiet)
            PrintLine(QStringLiteral("%1: %2 channels written to %3").arg(GrabberName).arg(entries.size()).arg(Target(output)));
        return 0;
    } catch (const std::exception& e) {
        ReportGrabberFailure(e, config, configFile);
        return 1;
    }
}

int Grab(const QString& configFile, const QString& output, int offset, std::optional<int> days, bool quiet)
{
    TGrabberConfig config;
    try {
        config = ReadGrabberConfig(configFile);
        if (config.Channels.isEmpty())
            throw EFOpenError(QStringLiteral("%1 names no channel: run %2 --configure.").arg(configFile, GrabberName));
        const TGrabberGuide guide = GrabberGuide({config.BaseURL(), config.Kind, config.Channels,
                                                  QDate::currentDate().addDays(offset), days});
        Deliver(guide.Document, output);
        if (!quiet)
            PrintLine(QStringLiteral("%1: %2 programmes of %3 channels written to %4")
                          .arg(GrabberName)
                          .arg(guide.Programmes)
                          .arg(guide.Channels)
                          .arg(Target(output)));
        return 0;
    } catch (const std::exception& e) {
        ReportGrabberFailure(e, config, configFile);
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

void ReportGrabberFailure(const std::exception& e, const TGrabberConfig& config, const QString& configFile)
{
    const QString hint = ConnectionHint(ExceptionMessage(e), config.Address(), configFile);
    PrintLine(GrabberName + QStringLiteral(": ") + (hint.isEmpty() ? ExceptionMessage(e) : hint));
}

int RunGrabber(const QStringList& arguments)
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
    }
    int dayOffset = 0;
    if (parser.isSet(offset)) {
        const std::optional<int> value = ParseDecimalInt32(parser.value(offset));
        if (!value)
            return UsageError(QStringLiteral("--offset takes a whole number of days"));
        dayOffset = *value;
    }
    const QString config = parser.isSet(configFile) ? parser.value(configFile) : DefaultGrabberConfigFile();
    if (parser.isSet(configure))
        return ConfigureGrabber(config, stdin);
    if (parser.isSet(listChannels))
        return ListChannels(config, parser.value(output), parser.isSet(quiet));
    return Grab(config, parser.value(output), dayOffset, dayCount, parser.isSet(quiet));
}
