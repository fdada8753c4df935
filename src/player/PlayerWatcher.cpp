#include "player/PlayerWatcher.h"

#include "player/DVBViewer.h"

TPlayerWatcher::TPlayerWatcher(QObject* parent) : QObject(parent)
{
    FTimer.setInterval(500);
    connect(&FTimer, &QTimer::timeout, this, &TPlayerWatcher::Poll);
}

void TPlayerWatcher::Start()
{
    FTimer.start();
    Poll();
}

void TPlayerWatcher::Poll()
{
    FRunning = DVBViewerIsRunning();
    emit Polled(FRunning);
}
