#pragma once

#include <csignal>
#include <pthread.h>

// Blocks SIGTERM and SIGINT in the calling thread, and so in every thread it starts later, so that
// one thread can take them with sigwait and stop the program cleanly. Call it before any thread
// starts; returns the blocked set for sigwait.
inline sigset_t BlockStopSignals()
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    return stopSignals;
}
