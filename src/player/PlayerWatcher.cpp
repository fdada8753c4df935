#include "player/PlayerWatcher.h"

#include "player/Kodi.h"

namespace {

// Kodi on this machine answers a ping at once; one that takes longer counts as not running until
// it answers again.
constexpr int KodiPingTimeoutMs = 1000;

} // namespace

TPlayerWatcher::TPlayerWatcher(const TKodiConnection& kodi, QObject* parent)
    : QObject(parent)
    , FKodi(kodi)
    , FKodiContext(new QObject)
{
    FTimer.setInterval(500);
    connect(&FTimer, &QTimer::timeout, this, &TPlayerWatcher::Poll);
    FKodiContext->moveToThread(&FKodiThread);
    connect(&FKodiThread, &QThread::finished, FKodiContext, &QObject::deleteLater);
    FKodiThread.setObjectName(QStringLiteral("Kodi"));
    FKodiThread.start();
}

TPlayerWatcher::~TPlayerWatcher()
{
    // A question to Kodi in flight ends within its time-out.
    FKodiThread.quit();
    FKodiThread.wait();
}

void TPlayerWatcher::Start()
{
    FTimer.start();
    Poll();
}

void TPlayerWatcher::Poll()
{
    FBusPlayerRunning = FDVBViewer.IsRunning();
    AskKodi();
    emit Polled(PlayerRunning());
}

void TPlayerWatcher::AskKodi()
{
    // One question at a time: a Kodi that is slow to answer is not asked again meanwhile.
    if (FKodiAsked)
        return;
    FKodiAsked = true;
    QMetaObject::invokeMethod(FKodiContext, [this, kodi = FKodi] {
        const bool answers = KodiAnswers(kodi, KodiPingTimeoutMs);
        QMetaObject::invokeMethod(this, [this, answers] {
            FKodiAsked = false;
            if (answers == FKodiAnswers)
                return;
            FKodiAnswers = answers;
            emit Polled(PlayerRunning());
        });
    });
}

void TPlayerWatcher::Tune(std::int32_t channelNo, const QString& channelName)
{
    if (FBusPlayerRunning || !FKodiAnswers) {
        FDVBViewer.Tune(channelNo);
        return;
    }
    QMetaObject::invokeMethod(FKodiContext, [this, kodi = FKodi, channelName] {
        try {
            TuneKodi(kodi, channelName);
        } catch (const EKodiError& e) {
            QMetaObject::invokeMethod(this, [this, message = e.Message()] { emit TuneFailed(message); });
        }
    });
}
