// Shows one channel's EPG reply of about 10 MB as XMLTV in the preview pane and prints the time of
// the conversion alone and of conversion plus display, and their ratio. Times are the fastest of
// several runs, as the machine may be shared.

#include "GeneratedReply.h"
#include "base/MemIniFile.h"
#include "epg/DMSEpgReaders.h"
#include "server/HttpGet.h"
#include "ui/PreviewPane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>

namespace {

constexpr std::size_t ReplySize = 10'000'000;
constexpr int Runs = 7;

// Milliseconds of the fastest run.
double Fastest(const std::function<void()>& run)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("TZ", "Europe/Berlin", 1);
    QApplication app(argc, argv);

    const QByteArray reply = GeneratedEpgReply(ReplySize);
    const TMemIniFile genres(QStringLiteral(TVLISTOR_SOURCE_DIR "/data/EnglishGenres.lng"));
    TDMSEpgToXmltv converter(genres);
    const THttpOptions http;
    TPreviewPane pane(genres, http);
    pane.resize(800, 600);
    pane.show();
    QApplication::processEvents();

    QString text;
    const auto convert = [&] {
        converter.Clear();
        converter.ParseUTF8String(reply);
        text = QString::fromUtf8(converter.Output());
    };
    // Display as the user sees it: the text in the pane, laid out and painted.
    const auto display = [&] {
        pane.SetText(text);
        pane.viewport()->repaint();
        QApplication::processEvents();
    };

    // Once unmeasured, so that neither figure pays for first-time allocations and font loading.
    convert();
    display();
    const double conversion = Fastest(convert);
    const double shown = Fastest([&] {
        convert();
        display();
    });
    pane.verticalScrollBar()->setValue(pane.verticalScrollBar()->maximum());
    std::printf("reply %.1f MB, XMLTV %.1f MB, %lld lines\n", static_cast<double>(reply.size()) / 1e6,
                static_cast<double>(converter.Output().size()) / 1e6, static_cast<long long>(pane.LineCount()));
    std::printf("conversion %.1f ms, conversion + display %.1f ms, ratio %.2f (target <= 2.0)\n", conversion, shown,
                shown / conversion);
    return 0;
}
