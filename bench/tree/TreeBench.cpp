// Loads generated channel lists of 1,000, 10,000 and 40,000 channels from the stand-in server (for
// comparison), builds the main window's channel tree from them, as the server groups them (the small
// favourites root open) and with all channels under one root (everything open), runs Check All
// and Invert Checking, and filters the tree by a name (one channel in twelve, accents ignored) and
// empties the filter again, with the tree on the screen (offscreen platform) and every step painted.
// Prints the best of five runs per step and checks the targets: build time linear in the channel
// count (40,000 within 4.4 times 10,000), 10,000 channels built in under 0.5 s, Check All on them
// in under 0.1 s.

#include "channels/ChannelListLoad.h"
#include "channels/ChannelManager.h"
#include "server/HttpGet.h"
#include "ui/ChannelTree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

constexpr int runs = 5;

// The stand-in server generating a channel list of that many channels.
class TGeneratingServer {
public:
    explicit TGeneratingServer(int channels)
    {
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start(QStringLiteral(TVLISTOR_SIM_PATH),
                       {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--generate"),
                        QStringLiteral("%1,0").arg(channels), QStringLiteral("--log"), QStringLiteral("/dev/null")});
        if (!FProcess.waitForStarted() || !FProcess.waitForReadyRead(30000))
            throw std::runtime_error("the stand-in server did not start");
        const auto match = QRegularExpression(QStringLiteral("listening on ([^\\s]+)")).match(QString::fromUtf8(FProcess.readLine()));
        if (!match.hasMatch())
            throw std::runtime_error("the stand-in server did not say where it listens");
        FBaseURL = QStringLiteral("http://") + match.captured(1) + u'/';
    }
    ~TGeneratingServer()
    {
        FProcess.terminate();
        FProcess.waitForFinished();
    }
    const QString& BaseURL() const { return FBaseURL; }

private:
    QProcess FProcess;
    QString FBaseURL;
};

// Best of the runs, in seconds; prepare runs untimed before each.
double Best(const std::function<void()>& prepare, const std::function<void()>& step)
{
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        step();
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

struct TFigures {
    double Load;
    double Build;
    double BuildOpen;
    double CheckAll;
    double Invert;
    double Filter;
    double Unfilter;
};

// The main window's tree over a manager, on the screen.
struct TShownTree {
    explicit TShownTree(TChannelManager& manager) : Model(manager)
    {
        Tree.setModel(&Model);
        Tree.resize(300, 600);
        Tree.show();
        while (!Tree.windowHandle()->isExposed())
            QCoreApplication::processEvents();
    }
    // Each step ends with the tree painted as the user would see it.
    void Build()
    {
        DisplayTreeView(Tree);
        Painted();
    }
    void Painted() { Tree.viewport()->repaint(); }

    TChannelTreeModel Model;
    TChannelTreeView Tree;
};

// The same channels under one root, which the tree opens with everything in it.
double BuildTimeAllOpen(const TChannelManager& manager)
{
    TChannelManager oneRoot;
    for (const TDVBVChannel* channel : manager.GetAllChannels()) {
        auto copy = std::make_unique<TDVBVChannel>(*channel);
        copy->Root = QStringLiteral("One root");
        oneRoot.Add(std::move(copy));
    }
    TShownTree shown(oneRoot);
    return Best([] {}, [&shown] { shown.Build(); });
}

TFigures Measure(int channels)
{
    const TGeneratingServer server(channels);
    TChannelManager manager;
    TFigures figures{};
    figures.Load = Best([&manager] { manager.Clear(); }, [&] { LoadChannelList(manager, server.BaseURL(), {}); });
    figures.BuildOpen = BuildTimeAllOpen(manager);
    TShownTree shown(manager);
    const auto pass = [&shown](TCheckMode mode) {
        TCheckPass checkPass;
        checkPass.Mode = mode;
        shown.Model.ChangeAllChecking(checkPass);
        shown.Painted();
    };
    const auto fresh = [&] {
        pass(tmUnCheckAll);
        shown.Build();
    };
    figures.Build = Best([] {}, [&shown] { shown.Build(); });
    figures.CheckAll = Best(fresh, [&] { pass(tmCheckAll); });
    figures.Invert = Best([&] {
        fresh();
        pass(tmCheckAll); // every mark changes
    }, [&] { pass(tmToggleAll); });
    if (manager.CheckState().CheckedCount() != 0)
        throw std::runtime_error("Invert after Check All left channels ticked");
    // The first letters typed after a load: every name is folded then.
    const QString filter = QStringLiteral("zurich");
    const auto filtered = [&shown](const QString& text) {
        shown.Tree.SetFilterText(text);
        shown.Painted();
    };
    figures.Filter = Best([&] {
        filtered({});
        shown.Build();
    }, [&] { filtered(filter); });
    figures.Unfilter = Best([&] { filtered(filter); }, [&] { filtered({}); });
    return figures;
}

} // namespace

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::map<int, TFigures> results;
    std::printf("%10s %12s %12s %16s %12s %12s %12s %12s\n", "channels", "load ms", "build ms", "build open ms",
                "check all ms", "invert ms", "filter ms", "unfilter ms");
    for (const int channels : {1000, 10000, 40000}) {
        const TFigures figures = Measure(channels);
        results[channels] = figures;
        std::printf("%10d %12.2f %12.2f %16.2f %12.2f %12.2f %12.2f %12.2f\n", channels, figures.Load * 1e3,
                    figures.Build * 1e3, figures.BuildOpen * 1e3, figures.CheckAll * 1e3, figures.Invert * 1e3,
                    figures.Filter * 1e3, figures.Unfilter * 1e3);
    }
    // The tree that opens every channel is the one whose cost grows with the list.
    const double growth = results[40000].BuildOpen / results[10000].BuildOpen;
    const bool linear = growth <= 4.4;
    const bool buildFast = std::max(results[10000].Build, results[10000].BuildOpen) < 0.5;
    const bool checkFast = results[10000].CheckAll < 0.1;
    std::printf("build all open 40,000 / 10,000: %.2f (target at most 4.4) %s\n", growth, linear ? "ok" : "MISSED");
    std::printf("build 10,000: %.2f ms, all open %.2f ms (target under 500) %s\n", results[10000].Build * 1e3,
                results[10000].BuildOpen * 1e3, buildFast ? "ok" : "MISSED");
    std::printf("Check All 10,000: %.2f ms (target under 100) %s\n", results[10000].CheckAll * 1e3, checkFast ? "ok" : "MISSED");
    // Filtering opens what it shows, and the first text typed folds every name once: a few times
    // what building the tree all open costs.
    const double filterCost = std::max(results[40000].Filter, results[40000].Unfilter) / results[40000].BuildOpen;
    std::printf("filter 40,000 / build all open 40,000: %.2f (target at most 5) %s\n", filterCost,
                filterCost <= 5 ? "ok" : "MISSED");
    return 0;
}
