#pragma once

#include <QObject>
#include <QTimer>

// Asks the session bus twice a second whether a player runs, so a player that appears or goes
// away shows within half a second without a bus query on every selection. Quiet until started.
class TPlayerWatcher : public QObject {
    Q_OBJECT
public:
    explicit TPlayerWatcher(QObject* parent = nullptr);

    void Start();
    void Stop() { FTimer.stop(); }
    bool PlayerRunning() const { return FRunning; }

signals:
    // After every look at the bus, whether or not the answer changed.
    void Polled(bool playerRunning);

private:
    void Poll();

    QTimer FTimer;
    bool FRunning = false;
};
