#pragma once

#include <QString>

#include <cstdint>

// Finding a running player on the D-Bus session bus and switching it to a channel. Everything here
// runs on one thread, the user-interface thread; nothing is kept between calls but the connection
// to the bus.

// The bus name of a running object registered for classIdText (the standard form, braces
// included): a name whose last element is the identifier without braces, in the same letter case.
// Empty when none runs, and also when there is no session bus or it does not answer at once.
QString RunningObjectName(const QString& classIdText);
bool IsObjectRunning(const QString& classIdText);
// Whether a DVBViewer player runs; cheap enough for a timer that asks twice a second.
bool DVBViewerIsRunning();

// Writes channelNo into CurrentChannelNr of the player that owns busName. EOleError when nobody owns
// the name any more (naming it), or with the player's own message when it refuses the value;
// EIntfCastError "Interface not supported" when the player's object lacks the property.
void WritePlayerChannel(const QString& busName, std::int32_t channelNo);
// Switches a running player to channelNo; does nothing for a negative number or without a player.
void TuneDVBViewer(std::int32_t channelNo);
