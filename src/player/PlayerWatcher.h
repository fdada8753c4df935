#pragma once

#include "base/Settings.h"
#include "player/DVBViewer.h"

#include <QObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

// Asks twice a second whether a player runs, so a player that appears or goes away shows within
// half a second without a query on every selection: our D-Bus player on the session bus, and
// Kodi, which counts as running while its JSON-RPC answers. Each is asked on a thread of its own,
// so a session bus that hangs or a slow or hostile Kodi never holds up the window, nor the other
// player's answer. Quiet until started.
class TPlayerWatcher : public QObject {
    Q_OBJECT
public:
    explicit TPlayerWatcher(const TKodiConnection& kodi = {}, QObject* parent = nullptr);
    // Ends a question or tuning in flight within a few dozen milliseconds.
    ~TPlayerWatcher() override;

    void Start();
    void Stop() { FTimer.stop(); }
    bool PlayerRunning() const { return FBusPlayerRunning || FKodiAnswers; }

    // Switches the D-Bus player when it runs, else Kodi when it answers; otherwise does nothing.
    // Both happen off this thread; their errors come as TuneFailed.
    void Tune(std::int32_t channelNo, const QString& channelName);

signals:
    // After every look at the bus, and whenever Kodi's answer changes.
    void Polled(bool playerRunning);
    // The player could not be switched; the message says why in a user's words.
    void TuneFailed(const QString& message);

private:
    void Poll();
    void AskBus();
    void AskKodi();
    // One call to Kodi at a time, so that a wait on Kodi never runs another call inside it.
    void RunOnKodi(std::function<void()> call);
    void KodiCallEnded();
    void TuneKodi(const QString& channelName);

    TKodiConnection FKodi;
    // Used on FBusThread only.
    TDVBViewer FDVBViewer;
    QTimer FTimer;
    bool FBusPlayerRunning = false;
    bool FBusAsked = false;
    bool FKodiAnswers = false;
    bool FKodiBusy = false;
    // The channel of an F9 that came while Kodi was being asked.
    std::optional<QString> FKodiTuneWaiting;
    // Raised when the watcher ends: a call in flight gives up.
    std::atomic<bool> FEnding = false;
    QThread FBusThread;
    QThread FKodiThread;
    // Live on their threads: what runs there is posted to them.
    QObject* FBusContext;
    QObject* FKodiContext;
};
