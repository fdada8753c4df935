/*
 * Command-line entry of the simulator: parses the options with Qt, builds a reply source
 * (generated, or read from a data folder, and wrapped when favourites or channel IDs are to be
 * altered), then credentials, faults and the log, binds the server, prints the listening line and
 * serves on the main thread. Stop signals are blocked first so that a dedicated thread can take
 * them with sigwait and call Stop. An invalid option or failed set-up ends the process with status
 * 2 through Fail; otherwise the status is 0 when the server served and 1 when it could not run.
 */
#include "MediaServerSim.h"

#include "common/StopSignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimeZone>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <thread>
#include <time.h>

namespace {

// Shown by --help as the application description; the option names, request paths and fault
// actions it lists must match what the parser below and ParseFault accept.
const char* const Description = R"(A stand-in for the DVBViewer Media Server: try Tvlistor, test it and
benchmark it without a real server. It answers the requests Tvlistor sends:

  api/version.html                           version.xml
  api/getconfigfile.html?file=favourites.xml favourites.xml
  api/getchannelsxml.html?tuner=1            channels.xml
  api/epg.html?lvl=2&channel=N[&start=T[&end=E]] the EPG of request number N

and, for other clients (Kodi's DVBViewer add-on), api/status2.html (full rights,
one recording folder), empty api/searchlist.html, api/timerlist.html and
api/recordings.html, and a live stream for every channel ID of channels.xml at
upnp/channelstream/ID.ts and flashstream/stream.ts?chid=ID (a short MPEG-TS
clip over and over; unknown IDs 404). The channel list honours its query:
tuner=1 gets channels.xml as it is; otherwise tuner elements are left out, and
logos, sub-channels and the favourites root come only with logo=1,
subchannels=1 and fav=1. --server-version replaces version.xml (Kodi's add-on
wants 3.0.0.0 or later).

Data folder: the files above, plus epg.map, which names the EPG reply file per
channel, one KEY=FILE a line: KEY is the full request number (EPG kind in its
top byte: 6 DVB, 5 MHW, 3 Extern), or the EPG id alone (the request number's
lower seven bytes, as the EPGID of channels.xml), or * for every other channel.
A channel that matches no line gets an empty EPG. A missing file answers 404.

start=T is a day number (days since 1899-12-30, the time of day as fraction,
"." or "," as separator); the reply then holds the programmes that end after T,
and with end=E (a day number too) only those that start before E.
--echo-request-number names the channel of every programme by the request
number N, EPG kind included, instead of the channel's EPG id.
--today moves the sample's programmes by whole days so that the first one ends
after the moment the server started, or after T when that is later: the samples
then show up in a grab of today, times of day kept, as if they ran daily from
then on; requests from before then all see them on the same day.

--generate N,M replaces the data folder: N channels with M programmes each,
starting at T (or at today 00:00), text with entities, accents, four-byte
characters, CDATA and genre codes; the same request always gets the same reply.

Faults, --fault 'PATH[?NAME=VALUE&...]=ACTION[,ACTION...]', hit the requests
with that path that carry the NAME=VALUE pairs given, e.g.
--fault 'api/epg.html?channel=432908518542747709=reset'. Actions:
  status:CODE     answer with that status
  delay:MS        wait before answering
  drip:BYTES/MS   send the body BYTES at a time, MS apart
  cut:BYTES       announce the whole body, send BYTES, close
  reset[:BYTES]   send BYTES (default 0) of the body, then reset the connection
  empty           an empty body
  malformed       a body that is not well-formed XML
  redirect:PATH   302 to PATH on this server (or to a full URL)
  final302        status 302 without Location, with the normal body
  endless         a chunked body that never ends (the reply over and over; with
                  drip, in those pieces)

Real servers' ways, each a switch:
  --time-zone NAME    run the server's clock in that zone (an IANA name such as
                      Europe/Berlin) instead of the machine's: its programme times
                      and the start= it reads are wall-clock times there
  --favourites FORM   missing (404), empty (200, no body) or 8bit (Windows-1252,
                      the channels whose names are not plain ASCII added to it)
  --big-channel-id    the last channel of the list gets the ID 18446744073709551557,
                      above 2^63

Every request line and header is logged (Authorization shown as its scheme
only). GET /sim/connections answers how many connections have carried any
other request so far. The first line on standard output is "listening on ADDRESS:PORT".
SIGTERM or SIGINT stops the server cleanly.)";

struct TGeneratorSize {
    int Channels = 0;
    int Programmes = 0;
};

// Accepts exactly two comma-separated integers, both at least 0 and at most 1000000 channels:
// "10,5" gives 10 channels of 5 programmes each, while "10", "10,5,1", "a,5" or "-1,5" give
// nullopt.
std::optional<TGeneratorSize> ParseGeneratorSize(const QString& text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 2)
        return std::nullopt;
    bool channelsOk = false;
    bool programmesOk = false;
    const TGeneratorSize size{parts[0].toInt(&channelsOk), parts[1].toInt(&programmesOk)};
    if (!channelsOk || !programmesOk || size.Channels < 0 || size.Programmes < 0 || size.Channels > 1000000)
        return std::nullopt;
    return size;
}

// Status 2 keeps a usage or set-up error apart from the 1 of a server that could not run.
[[noreturn]] void Fail(const std::string& message)
{
    std::cerr << "mediaserver-sim: " << message << "\n";
    std::exit(2);
}

} // namespace

int main(int argc, char* argv[])
{
    // Done first, before any thread exists, since each thread starts with the signal mask of the
    // thread that creates it; the returned set is what the waiter thread later takes with sigwait.
    const sigset_t stopSignals = BlockStopSignals();

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mediaserver-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(Description));
    parser.addHelpOption();
    // The build-time data folder is both the default and the value quoted in the option's help.
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Data folder (default: %1).")
                                            .arg(QStringLiteral(TVLISTOR_SIM_DATA_DIR)),
                                        QStringLiteral("DIR"), QStringLiteral(TVLISTOR_SIM_DATA_DIR));
    const QCommandLineOption todayOption(QStringLiteral("today"),
                                         QStringLiteral("Move the sample programmes to the day asked for."));
    const QCommandLineOption generateOption(QStringLiteral("generate"),
                                            QStringLiteral("Generate N channels with M programmes each."),
                                            QStringLiteral("N,M"));
    const QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("Demand this user name."),
                                        QStringLiteral("USER"));
    const QCommandLineOption passwordOption(QStringLiteral("password"), QStringLiteral("Demand this password."),
                                            QStringLiteral("PASSWORD"));
    const QCommandLineOption digestOption(QStringLiteral("digest"),
                                          QStringLiteral("Demand Digest authentication instead of Basic."));
    const QCommandLineOption versionOption(QStringLiteral("server-version"),
                                           QStringLiteral("Report this server version, e.g. 3.2.0.0."),
                                           QStringLiteral("VERSION"));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on; 0 lets the system choose (default 8089)."),
                                        QStringLiteral("PORT"), QStringLiteral("8089"));
    const QCommandLineOption bindOption(QStringLiteral("bind"),
                                        QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                        QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption faultOption(QStringLiteral("fault"), QStringLiteral("Inject a fault; may be repeated."),
                                         QStringLiteral("SPEC"));
    const QCommandLineOption echoOption(QStringLiteral("echo-request-number"),
                                        QStringLiteral("Name each programme's channel by the request number."));
    const QCommandLineOption logOption(QStringLiteral("log"),
                                       QStringLiteral("Append the request log to FILE (default: standard error)."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption timeZoneOption(QStringLiteral("time-zone"),
                                            QStringLiteral("Run the server's clock in this zone, e.g. Europe/Berlin."),
                                            QStringLiteral("NAME"));
    const QCommandLineOption favouritesOption(QStringLiteral("favourites"),
                                              QStringLiteral("Favourites file: missing, empty or 8bit."),
                                              QStringLiteral("FORM"));
    const QCommandLineOption bigIdOption(QStringLiteral("big-channel-id"),
                                         QStringLiteral("Give the last channel an ID above 2^63."));
    parser.addOptions({dataOption, todayOption, generateOption, userOption, passwordOption, digestOption, versionOption,
                       portOption, bindOption, faultOption, echoOption, logOption, timeZoneOption, favouritesOption,
                       bigIdOption});
    // Qt's process handles --help and unknown options itself and ends the program for them;
    // positional arguments are rejected by hand since none are defined.
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        Fail("unexpected argument " + parser.positionalArguments().first().toStdString());

    // Before any reply is made: the clock reads the zone as the C library's local time.
    if (parser.isSet(timeZoneOption)) {
        const QString zone = parser.value(timeZoneOption);
        // The name is checked against Qt's zone database before it goes into TZ, so a misspelt
        // zone fails here instead of reaching the C library's clock.
        if (!QTimeZone(zone.toUtf8()).isValid())
            Fail("--time-zone: no time zone " + zone.toStdString());
        setenv("TZ", zone.toLocal8Bit().constData(), 1);
        tzset();
    }
    // Favourites start unchanged and are replaced only when --favourites names a known form.
    TAlterations alterations{.Favourites = TFavouritesForm::AsIs, .BigChannelId = parser.isSet(bigIdOption)};
    if (parser.isSet(favouritesOption)) {
        const QString form = parser.value(favouritesOption);
        if (form == QStringLiteral("missing"))
            alterations.Favourites = TFavouritesForm::Missing;
        else if (form == QStringLiteral("empty"))
            alterations.Favourites = TFavouritesForm::Empty;
        else if (form == QStringLiteral("8bit"))
            alterations.Favourites = TFavouritesForm::EightBit;
        else
            Fail("--favourites takes missing, empty or 8bit");
    }

    std::unique_ptr<TReplySource> replies;
    std::string streamClip;
    try {
        // The clip always comes from the build-time data folder, not from --data, so streams stay
        // available with --generate or another folder; it sits inside the try so a read that
        // throws ends the program through Fail.
        streamClip = ReadWholeFile(TVLISTOR_SIM_DATA_DIR "/stream.ts");
        if (parser.isSet(generateOption)) {
            const auto size = ParseGeneratorSize(parser.value(generateOption));
            if (!size)
                Fail("--generate needs N,M");
            replies = std::make_unique<TGeneratedReplies>(size->Channels, size->Programmes);
        } else {
            replies = std::make_unique<TFolderReplies>(parser.value(dataOption).toStdString(), parser.isSet(todayOption));
        }
        // Wrapped only when an alteration is asked for, so the plain source answers unchanged
        // otherwise.
        if (alterations.Favourites != TFavouritesForm::AsIs || alterations.BigChannelId)
            replies = std::make_unique<TAlteredReplies>(std::move(replies), alterations);
    } catch (const std::exception& e) {
        Fail(e.what());
    }

    // Without --user or --password the values are empty strings, and TAuth decides what that
    // means; only Digest without a user is rejected here.
    if (parser.isSet(digestOption) && !parser.isSet(userOption))
        Fail("--digest needs --user");
    TAuth auth(parser.value(userOption).toStdString(), parser.value(passwordOption).toStdString(),
               parser.isSet(digestOption));

    std::vector<TFault> faults;
    for (const QString& spec : parser.values(faultOption)) {
        try {
            // Faults keep the command-line order, which matters because the server applies the
            // first one that matches a request.
            faults.push_back(ParseFault(spec.toStdString()));
        } catch (const std::invalid_argument& e) {
            Fail(std::string("--fault: ") + e.what());
        }
    }

    std::FILE* log = stderr;
    if (parser.isSet(logOption)) {
        // Opened for appending, so runs that share a file add to it instead of overwriting.
        log = std::fopen(parser.value(logOption).toLocal8Bit().constData(), "a");
        if (!log)
            Fail("cannot open the log " + parser.value(logOption).toStdString());
    }

    bool portOk = false;
    const int port = parser.value(portOption).toInt(&portOk);
    // 0 is allowed and lets the system choose the port, which Bind then reports.
    if (!portOk || port < 0 || port > 65535)
        Fail("--port needs a number from 0 to 65535");

    std::optional<std::string> versionReply;
    if (parser.isSet(versionOption)) {
        // VersionReply yields nullopt for a version that is not four numbers from 0 to 255.
        versionReply = VersionReply(parser.value(versionOption).toStdString());
        if (!versionReply)
            Fail("--server-version needs four numbers from 0 to 255, e.g. 3.2.0.0");
    }

    // Everything the handlers read is set before Run starts, so the server's threads only ever
    // read it.
    TMediaServerSim server(std::move(replies), std::move(auth), std::move(faults), log);
    server.AnswerOtherClients(std::move(versionReply), std::move(streamClip));
    if (parser.isSet(echoOption))
        server.EchoRequestNumbers();
    const std::string address = parser.value(bindOption).toStdString();
    // Bound before printing so the line shows the real port even for 0; flushed at once so a
    // process reading standard output through a pipe sees it before sending requests.
    const int bound = server.Bind(address, port);
    if (bound < 0)
        Fail("cannot listen on " + address + ":" + std::to_string(port));
    std::printf("listening on %s:%d\n", address.c_str(), bound);
    std::fflush(stdout);

    // The captured references stay valid because the thread is joined before main returns; any
    // signal of the set wakes it.
    std::thread signalWaiter([&server, &stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.Stop();
    });
    // Blocks the main thread until Stop is called or listening fails.
    const bool served = server.Run();
    // Run also ends without a signal when listening fails; wake the waiter so it can be joined.
    pthread_kill(signalWaiter.native_handle(), SIGTERM);
    // After the kill the waiter's sigwait returns, its Stop finds FRunEnded set and returns
    // without waiting, and the join completes.
    signalWaiter.join();
    // Only a file opened here is closed; standard error is left open.
    if (log != stderr)
        std::fclose(log);
    return served ? 0 : 1;
}
