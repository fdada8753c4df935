// One channel's EPG preview from a server, fetched, converted and shown in the preview pane as the
// window does, so that peak_memory.py can measure what a preview costs.
// usage: preview_peak BASEURL server|xmltv|guide

#include "base/MemIniFile.h"
#include "channels/Channel.h"
#include "epg/ChannelPreview.h"
#include "server/HttpGet.h"
#include "ui/GuideTable.h"
#include "ui/PreviewPane.h"

#include <QApplication>
#include <QDateTime>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fputs("usage: preview_peak BASEURL server|xmltv|guide\n", stderr);
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const TMemIniFile genres(QStringLiteral(TVLISTOR_SOURCE_DIR "/data/EnglishGenres.lng"));
    TPreviewReaders readers(genres);
    TDVBVChannel channel;
    channel.rEPGChannelID.ID = 100;
    const THttpOptions http;
    TPreviewPane pane(genres, http);
    pane.resize(800, 600);
    pane.show();
    const TPreviewView view = std::strcmp(argv[2], "server") == 0  ? TPreviewView::ServerEpg
                              : std::strcmp(argv[2], "guide") == 0 ? TPreviewView::Guide
                                                                   : TPreviewView::XmltvEpg;
    std::vector<TGuideProgramme> programmes;
    const QString text = ChannelPreviewText(channel, {view, TPreviewRange::All, deDVB}, readers, QString::fromLocal8Bit(argv[1]),
                                            {}, {}, QDateTime::currentDateTime(), QLocale::c(), nullptr, &programmes);
    // The window sets the pane's text for the guide too, behind the table.
    pane.SetText(text);
    pane.viewport()->repaint();
    QApplication::processEvents();
    std::printf("%lld characters shown\n", static_cast<long long>(text.size()));
    if (view == TPreviewView::Guide) {
        TGuideTable guide;
        guide.resize(800, 600);
        guide.show();
        guide.SetProgrammes(std::move(programmes));
        guide.viewport()->repaint();
        QApplication::processEvents();
        std::printf("%d programmes shown\n", guide.Model().rowCount());
    }
    return 0;
}
