#pragma once

#include "base/Settings.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <mutex>
#include <thread>

// A Kodi on 127.0.0.1 (port picked by the system) that speaks JSON-RPC over TCP, or over HTTP with
// Basic authentication when it has a password, and can misbehave as a broken or hostile one does.
// Serves one connection at a time on a thread of its own and keeps every request it was sent.
class TKodiStandIn {
public:
    enum TBehaviour {
        // Knows "Das Erste HD" (channel id 1) and "arte HD" (2), plays only 2; over TCP it sends a
        // notification of its own before each answer.
        Answering,
        // Takes the call and never answers.
        Silent,
        // Answers a ping and nothing else.
        SilentButForPings,
        // Sends notifications for as long as anybody reads them.
        Endless,
        // One answer of our id, 2 MB long.
        Huge,
        // An answer with the id of somebody else's call, then nothing.
        WrongId,
        // Half an answer, then the connection ends.
        ClosesMidAnswer,
    };

    // With a password the stand-in talks HTTP and refuses (401) a request without "user:password".
    explicit TKodiStandIn(TBehaviour behaviour = Answering, const QString& password = {});
    ~TKodiStandIn();
    TKodiStandIn(const TKodiStandIn&) = delete;
    TKodiStandIn& operator=(const TKodiStandIn&) = delete;

    // Where the program finds it, with the user name "user" and the password when it has one.
    TKodiConnection Connection() const;
    // Every request so far, bytes as sent.
    QList<QByteArray> Requests() const;
    // The Player.Open calls it took.
    int Opened() const { return FOpened; }

private:
    void Serve();
    void Converse(int connection);
    // False when the connection ended first.
    bool ReadRequest(int connection, QByteArray& request) const;
    QByteArray Answer(const QByteArray& call);

    const TBehaviour FBehaviour;
    const QString FPassword;
    int FListener = -1;
    int FStopPipe[2] = {-1, -1};
    int FPort = 0;
    mutable std::mutex FMutex;
    QList<QByteArray> FRequests;
    std::atomic<int> FOpened = 0;
    std::thread FThread;
};
