#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

class QDBusConnection;

// Finding a running player on the D-Bus session bus and switching it to a channel. An object keeps
// its own connection to the bus and nothing else between calls; one thread at a time.
class TDVBViewer {
public:
    TDVBViewer();
    ~TDVBViewer();
    TDVBViewer(const TDVBViewer&) = delete;
    TDVBViewer& operator=(const TDVBViewer&) = delete;

    // The bus name of a running object registered for classIdText (the standard form, braces
    // included): a name whose last element is the identifier without braces, in the same letter
    // case. Empty when none runs, and also when there is no session bus or it does not answer at once.
    QString RunningObjectName(const QString& classIdText);
    bool IsObjectRunning(const QString& classIdText);
    // Whether a DVBViewer player runs; cheap enough for a timer that asks twice a second.
    bool IsRunning();

    // Writes channelNo into CurrentChannelNr of the player that owns busName. EOleError when nobody
    // owns the name any more (naming it), or with the player's own message when it refuses the
    // value; EIntfCastError "Interface not supported" when the player's object lacks the property.
    void WriteChannel(const QString& busName, std::int32_t channelNo);
    // Switches a running player to channelNo; does nothing for a negative number or without a player.
    void Tune(std::int32_t channelNo);

private:
    // The session bus, connected when there is one, reconnected when its address has changed.
    QDBusConnection SessionBus();

    // Qt keeps named connections process-wide: each object has a name of its own.
    const QString FConnectionName;
    // The address the connection was last made to.
    QByteArray FConnectedAddress;
};
