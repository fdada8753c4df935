/*
 * Runs the watcher's polling: a half-second timer calls Poll, which posts a bus question to the
 * bus thread and a Kodi ping to the Kodi thread. Each answer is posted back to the watcher's own
 * thread, where the flags live and Polled is emitted. Tuning takes the same two ways, and goes to
 * Kodi only when the bus player is not running and Kodi answers. Kodi calls run one at a time
 * through RunOnKodi; a tuning that comes while one runs waits in FKodiTuneWaiting until
 * KodiCallEnded starts it.
 */
#include "player/PlayerWatcher.h"

#include "player/Kodi.h"

namespace {

// Kodi on this machine answers a ping at once; one that takes longer counts as not running until
// it answers again.
constexpr int KodiPingTimeoutMs = 1000;

// Creates an object that lives on the thread, then names and starts the thread; the thread's
// finished signal deletes the object, so the watcher never deletes it itself.
QObject* ContextOn(QThread& thread, const QString& name)
{
    auto* context = new QObject;
    context->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, context, &QObject::deleteLater);
    thread.setObjectName(name);
    thread.start();
    return context;
}

} // namespace

TPlayerWatcher::TPlayerWatcher(const TKodiConnection& kodi, QObject* parent)
    : QObject(parent)
    , FKodi(kodi)
    , FBusContext(ContextOn(FBusThread, QStringLiteral("Player bus")))
    , FKodiContext(ContextOn(FKodiThread, QStringLiteral("Kodi")))
{
    FTimer.setInterval(500);
    connect(&FTimer, &QTimer::timeout, this, &TPlayerWatcher::Poll);
}

TPlayerWatcher::~TPlayerWatcher()
{
    // Raising FEnding first makes a Kodi call in flight abort, so wait() on the Kodi thread
    // returns within a few dozen milliseconds instead of after the call's time-out.
    FEnding = true;
    for (QThread* thread : {&FBusThread, &FKodiThread}) {
        thread->quit();
        thread->wait();
    }
}

void TPlayerWatcher::Start()
{
    FTimer.start();
    Poll();
}

void TPlayerWatcher::Poll()
{
    AskBus();
    AskKodi();
}

void TPlayerWatcher::AskBus()
{
    // One question at a time: a bus that is slow to answer is not asked again meanwhile.
    if (FBusAsked)
        return;
    FBusAsked = true;
    QMetaObject::invokeMethod(FBusContext, [this] {
        const bool running = FDVBViewer.IsRunning();
        QMetaObject::invokeMethod(this, [this, running] {
            FBusAsked = false;
            FBusPlayerRunning = running;
            emit Polled(PlayerRunning());
        });
    });
}

void TPlayerWatcher::AskKodi()
{
    if (FKodiBusy)
        return;
    RunOnKodi([this, kodi = FKodi] {
        const bool answers = KodiAnswers(kodi, KodiPingTimeoutMs, FEnding);
        QMetaObject::invokeMethod(this, [this, answers] {
            // Only a change is reported, while the bus answer emits Polled after every look.
            if (answers == FKodiAnswers)
                return;
            FKodiAnswers = answers;
            emit Polled(PlayerRunning());
        });
    });
}

void TPlayerWatcher::RunOnKodi(std::function<void()> call)
{
    FKodiBusy = true;
    QMetaObject::invokeMethod(FKodiContext, [this, call = std::move(call)] {
        try {
            call();
        } catch (const EAbort&) {
            // The watcher ends; nobody waits for the answer.
        }
        QMetaObject::invokeMethod(this, &TPlayerWatcher::KodiCallEnded);
    });
}

void TPlayerWatcher::KodiCallEnded()
{
    FKodiBusy = false;
    if (FKodiTuneWaiting) {
        // std::exchange empties the slot before tuning, so TuneKodi finds FKodiBusy false and
        // starts at once rather than storing the name again.
        const QString channelName = *std::exchange(FKodiTuneWaiting, std::nullopt);
        TuneKodi(channelName);
    }
}

void TPlayerWatcher::TuneKodi(const QString& channelName)
{
    if (FKodiBusy) {
        // A later tuning replaces an earlier waiting one: only the newest channel is tuned.
        FKodiTuneWaiting = channelName;
        return;
    }
    RunOnKodi([this, kodi = FKodi, channelName] {
        try {
            ::TuneKodi(kodi, channelName, FEnding);
        } catch (const EKodiError& e) {
            const QString warning = KodiClearTextWarning(kodi);
            QMetaObject::invokeMethod(this, [this, message = warning.isEmpty() ? e.Message() : e.Message() + u'\n' + warning] {
                emit TuneFailed(message);
            });
        }
    });
}

void TPlayerWatcher::Tune(std::int32_t channelNo, const QString& channelName)
{
    if (!FBusPlayerRunning && FKodiAnswers) {
        TuneKodi(channelName);
        return;
    }
    QMetaObject::invokeMethod(FBusContext, [this, channelNo] {
        try {
            FDVBViewer.Tune(channelNo);
        } catch (const Exception& e) {
            QMetaObject::invokeMethod(this, [this, message = e.Message()] { emit TuneFailed(message); });
        }
    });
}
