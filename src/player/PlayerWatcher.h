#pragma once

#include "base/Settings.h"
#include "player/DVBViewer.h"

#include <QObject>
#include <QThread>
#include <QTimer>

#include <cstdint>

// Asks twice a second whether a player runs, so a player that appears or goes away shows within
// half a second without a query on every selection: our D-Bus player on the session bus, and
// Kodi, which counts as running while its JSON-RPC answers. Kodi is asked on a thread of its own
// with short time-outs, so a slow or stopped Kodi never holds up the window. Quiet until started.
class TPlayerWatcher : public QObject {
    Q_OBJECT
public:
    explicit TPlayerWatcher(const TKodiConnection& kodi = {}, QObject* parent = nullptr);
    ~TPlayerWatcher() override;

    void Start();
    void Stop() { FTimer.stop(); }
    bool PlayerRunning() const { return FBusPlayerRunning || FKodiAnswers; }

    // Switches the D-Bus player when it runs (its errors are thrown here), else Kodi when it
    // answers, off this thread (its errors come as TuneFailed); otherwise does nothing.
    void Tune(std::int32_t channelNo, const QString& channelName);

signals:
    // After every look at the bus, and whenever Kodi's answer changes.
    void Polled(bool playerRunning);
    // Kodi could not be switched; the message says why in a user's words.
    void TuneFailed(const QString& message);

private:
    void Poll();
    void AskKodi();

    TKodiConnection FKodi;
    TDVBViewer FDVBViewer;
    QTimer FTimer;
    bool FBusPlayerRunning = false;
    bool FKodiAnswers = false;
    bool FKodiAsked = false;
    QThread FKodiThread;
    // Lives on FKodiThread: what runs there is posted to it.
    QObject* FKodiContext;
};
