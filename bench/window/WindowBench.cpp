// The longest stall of the main window's event loop (the longest gap between the ticks of a 1 ms
// timer) while the window loads 40,000 channels at start and while it shows a 10 MB XMLTV
// preview. The peer, measured in the same run, is the same work done on the event loop's own
// thread, as the window once did it: its stall is the whole request, parse and display. Each figure
// is the best of three runs, as the machine may be shared.

#include "app/WindowStartup.h"
#include "base/MemIniFile.h"
#include "base/ProgramFiles.h"
#include "channels/ChannelListLoad.h"
#include "epg/ChannelPreview.h"
#include "Replies.h"
#include "server/HttpGet.h"
#include "server/RequestNumber.h"
#include "ui/GrabFileDocument.h"
#include "ui/MainWindow.h"
#include "ui/PreviewPane.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

constexpr int runs = 3;

// The stand-in server with generated channels and programmes.
class TGeneratingServer {
public:
    // Port 0 lets the server choose a free port, which it announces on its first output line.
    TGeneratingServer(int channels, int programmes)
    {
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start(QStringLiteral(TVLISTOR_SIM_PATH),
                       {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--generate"),
                        QStringLiteral("%1,%2").arg(channels).arg(programmes), QStringLiteral("--log"),
                        QStringLiteral("/dev/null")});
        // Waits up to 30 seconds for that first line.
        if (!FProcess.waitForStarted() || !FProcess.waitForReadyRead(30000))
            throw std::runtime_error("the stand-in server did not start");
        // Only the port is taken; the connection below always uses the loopback address.
        const auto match = QRegularExpression(QStringLiteral("listening on [^\\s:]+:(\\d+)")).match(QString::fromUtf8(FProcess.readLine()));
        if (!match.hasMatch())
            throw std::runtime_error("the stand-in server did not say where it listens");
        Connection = {.UserName = {}, .Password = {}, .IP = QStringLiteral("127.0.0.1"), .Port = match.captured(1), .ServerTimeZone = {}};
    }
    ~TGeneratingServer()
    {
        // Waits for the process to exit, so one server is gone before the next is started.
        FProcess.terminate();
        FProcess.waitForFinished();
    }

    TConnection Connection;

private:
    QProcess FProcess;
};

// The longest gap between two ticks of a 1 ms timer while `work` runs; `work` calls `done` when it
// has finished, from the event loop.
double LongestStallMs(const std::function<void(const std::function<void()>& done)>& work)
{
    // Runs its own event loop: a precise 1 ms timer records the gap since its previous tick, and
    // the work is posted with a zero timeout so it starts inside exec. For example, ticks at 0, 1
    // and 2 ms followed by 250 ms of blocking work make the next gap, and the result, about 250
    // ms.
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    ticks.start();
    QTimer::singleShot(0, [&] { work([&] { loop.quit(); }); });
    loop.exec();
    // Counts the gap from the last tick to the end; a peer that blocks and then quits gets no
    // further tick, so its stall would otherwise go unseen.
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return static_cast<double>(longest) / 1e6;
}

// How many generated programmes make one channel's reply about that large.
int ProgrammesForReplyOf(std::size_t size)
{
    // The EPG source sits in the top eight bits, above the id of the first generated channel.
    const std::uint64_t channel = (std::uint64_t{EPGSource[deDVB]} << 56) | TGeneratedReplies::EpgIdOfChannel(0);
    const TEpgQuery query{channel, ParseStamp("20131027000000"), std::nullopt};
    constexpr int sample = 1000;
    // Average bytes per programme over a 1,000-programme sample; if the sample were 700,000 bytes,
    // 10,000,000 / 700 + 1 gives 14,286 programmes.
    const std::size_t perProgramme = TGeneratedReplies(1, sample).Epg(query).size() / sample;
    return static_cast<int>(size / perProgramme) + 1;
}

double Best(const std::function<double()>& measure)
{
    // Stalls are in milliseconds, so this start is above any real figure.
    double best = 1e12;
    for (int run = 0; run < runs; ++run)
        best = std::min(best, measure());
    return best;
}

void Print(const char* what, double window, double peer)
{
    // A ratio below 1 means the window stalls less than the peer.
    std::printf("%-34s %10.1f ms %14.1f ms %8.3f\n", what, window, peer, window / peer);
}

void LoadFigures(const TMemIniFile& genres)
{
    const TGeneratingServer server(40000, 0);
    TSettings settings{server.Connection};
    TWindowPlaces places;
    const TProgramPlaces programPlaces = ResolveProgramPlaces({});
    const THttpOptions http;
    // Each run gets a fresh window, and the startup's Finished signal ends the measurement.
    const double window = Best([&] {
        TGrabFileDocument document;
        TfrmMain frmMain(document, genres, settings, places, programPlaces, http);
        frmMain.show();
        TWindowStartup startup(frmMain, settings.Connection, places);
        return LongestStallMs([&](const std::function<void()>& done) {
            QObject::connect(&startup, &TWindowStartup::Finished, done);
            startup.Start();
        });
    });
    const double peer = Best([&] {
        TGrabFileDocument document;
        TfrmMain frmMain(document, genres, settings, places, programPlaces, http);
        frmMain.show();
        // The peer fetches and replaces the channel list inside one call, blocking the event loop
        // the whole time.
        return LongestStallMs([&](const std::function<void()>& done) {
            TChannelManager loaded;
            LoadChannelList(loaded, server.Connection.BaseURL(), {});
            document.ReplaceChannels(loaded);
            done();
        });
    });
    Print("load 40,000 channels", window, peer);
}

void PreviewFigures(const TMemIniFile& genres)
{
    constexpr std::size_t replySize = 10'000'000;
    const TGeneratingServer server(1, ProgrammesForReplyOf(replySize));
    TSettings settings{server.Connection};
    TWindowPlaces places;
    const TProgramPlaces programPlaces = ResolveProgramPlaces({});
    const THttpOptions http;
    TGrabFileDocument document;
    {
        TChannelManager loaded;
        LoadChannelList(loaded, server.Connection.BaseURL(), {});
        document.ReplaceChannels(loaded);
    }
    TfrmMain frmMain(document, genres, settings, places, programPlaces, http);
    frmMain.resize(900, 700);
    frmMain.show();
    auto* pane = frmMain.findChild<TPreviewPane*>(QStringLiteral("reInfo"));
    const QModelIndex root = document.TreeModel().index(0, 0);
    // The first channel two levels below the first root.
    const QModelIndex channel = document.TreeModel().index(0, 0, document.TreeModel().index(0, 0, root));
    frmMain.findChild<QTreeView*>(QStringLiteral("tvChannels"))->setCurrentIndex(channel);
    frmMain.findChild<QAction*>(QStringLiteral("actViewAll"))->trigger();
    QAction* xmltv = frmMain.findChild<QAction*>(QStringLiteral("actViewXmltvEPG"));

    const double window = Best([&] {
        return LongestStallMs([&](const std::function<void()>& done) {
            // The single-shot connection is dropped after its first signal, so connections do not
            // pile up over the three runs.
            QObject::connect(pane, &TPreviewPane::RequestSucceeded, pane, done, Qt::SingleShotConnection);
            xmltv->trigger();
        });
    });
    TPreviewReaders readers(genres);
    const TPreviewChoice choice{TPreviewView::XmltvEpg, TPreviewRange::All, deDVB};
    const double peer = Best([&] {
        return LongestStallMs([&](const std::function<void()>& done) {
            // Request, conversion and display all run on the event loop's thread.
            pane->SetText(ChannelPreviewText(*document.TreeModel().Channel(channel), choice, readers, server.Connection.BaseURL(), {}, {},
                                             QDateTime::currentDateTime(), QLocale()));
            done();
        });
    });
    std::printf("preview reply about %.1f MB, %lld lines of XMLTV shown\n", static_cast<double>(replySize) / 1e6,
                static_cast<long long>(pane->LineCount()));
    Print("show a 10 MB XMLTV preview", window, peer);
    // The target applies to the window's figure only.
    std::printf("preview stall target under 100 ms: %s\n", window < 100 ? "ok" : "MISSED");
}

} // namespace

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The genre file is looked up next to the executable.
    const TMemIniFile genres(QCoreApplication::applicationDirPath() + QStringLiteral("/EnglishGenres.lng"));
    // Column widths match those that Print uses.
    std::printf("%-34s %13s %17s %8s\n", "longest event-loop stall while", "window", "on the UI thread", "ratio");
    LoadFigures(genres);
    PreviewFigures(genres);
    return 0;
}
