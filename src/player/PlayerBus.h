#pragma once

#include <QLatin1String>

// What a running player (or a bridge in front of one) offers on the D-Bus session bus, shared by the
// program and the stand-in player so that the two cannot drift apart.
//
// The player owns a bus name whose last element is the class identifier without braces, in the
// same letter case, e.g. "tvlistor.Player.D0B1ACAD-1190-4E6D-BD60-41DFA6A28E30", and exports at
// PlayerObjectPath, on PlayerInterface, a writable signed 32-bit property PlayerChannelProperty.

// The player's class identifier in its standard text form.
inline constexpr QLatin1String PlayerClassIdText("{D0B1ACAD-1190-4E6D-BD60-41DFA6A28E30}");
inline constexpr QLatin1String PlayerObjectPath("/DVBViewer");
inline constexpr QLatin1String PlayerInterface("tvlistor.IDVBViewer3");
inline constexpr QLatin1String PlayerChannelProperty("CurrentChannelNr");
