#pragma once

#include "Auth.h"
#include "ClientReplies.h"
#include "Faults.h"
#include "Replies.h"

#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The stand-in server: routes the four request paths to a reply source, demands credentials,
// logs every request, counts the connections and applies the faults asked for.
class TMediaServerSim {
public:
    TMediaServerSim(std::unique_ptr<TReplySource> replies, TAuth auth, std::vector<TFault> faults, std::FILE* log);

    // The port actually bound (the given one, or the one the system chose for 0); -1 on failure.
    int Bind(const std::string& address, int port);
    // What other clients than Tvlistor get: the version reply instead of the data's (nullopt keeps
    // it), and the MPEG-TS clip, StreamClipMs long, that a channel's stream repeats (empty: no streams).
    void AnswerOtherClients(std::optional<std::string> versionReply, std::string streamClip);
    static constexpr int StreamClipMs = 2000;
    // Programmes name their channel by the request number they were asked with, EPG kind included,
    // as a server might.
    void EchoRequestNumbers() { FEchoRequestNumbers = true; }

    // Serves until Stop; false when the server could not run.
    bool Run();
    // Safe from any thread, also before Run has started; ends waits of delay and drip faults at once.
    void Stop();

private:
    void Log(const httplib::Request& request);
    // Notes the request's connection; answers GET /sim/connections with the number of connections
    // that carried any other request.
    bool CountConnection(const httplib::Request& request, httplib::Response& response);
    void Serve(const httplib::Request& request, httplib::Response& response) const;
    std::optional<std::string> Route(const std::string& path, const httplib::Request& request) const;
    const TFault* FaultFor(const std::string& path, const httplib::Request& request) const;
    void StreamBody(const httplib::Request& request, const TFault& fault, std::string body,
                    httplib::Response& response) const;
    void StreamEndlessBody(const TFault& fault, std::string body, httplib::Response& response) const;
    void ServeStream(const std::string& channelId, httplib::Response& response) const;

    httplib::Server FServer;
    std::unique_ptr<TReplySource> FReplies;
    TAuth FAuth;
    std::vector<TFault> FFaults;
    std::FILE* FLog;
    std::mutex FLogLock;
    std::atomic<bool> FRunEnded = false;
    // The connections that carried a request, by client address and port.
    std::mutex FConnectionsLock;
    std::set<std::string> FConnections;
    std::optional<std::string> FVersionReply;
    std::shared_ptr<const std::string> FStreamClip;
    bool FEchoRequestNumbers = false;
};

// Sleeps unless the server stops first; false when it stopped.
bool SleepUnlessStopping(int milliseconds);
