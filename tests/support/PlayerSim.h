#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// The stand-in player (tools/player-sim) on the session bus the environment names (see
// TPrivateSessionBus), running for the lifetime of this object or until Stop.
//
//   TPlayerSim player;                                        // the default name, ending in the identifier
//   TPlayerSim player({"--name", "a.b.d0b1acad-..."});        // any other name
//   TPlayerSim player({"--no-property"});                     // an object without CurrentChannelNr
//   TPlayerSim player({"--refuse", "No such channel"});       // a player that answers with an error
//   TDVBViewer().Tune(7);
//   player.NextLine();                                        // "CurrentChannelNr=7"
//
// The constructor returns once the player owns its name and throws std::runtime_error if it
// cannot start.
class TPlayerSim {
public:
    explicit TPlayerSim(const QStringList& arguments = {});
    ~TPlayerSim();
    TPlayerSim(const TPlayerSim&) = delete;
    TPlayerSim& operator=(const TPlayerSim&) = delete;

    const QString& BusName() const { return FBusName; }
    // The next line the player printed, one per value it was given; empty when none comes.
    QByteArray NextLine();
    // Ends the player; when this returns, the bus no longer lists its name.
    void Stop();

    static QString Executable();

private:
    QProcess FProcess;
    QString FBusName;
    bool FStopped = false;
};
