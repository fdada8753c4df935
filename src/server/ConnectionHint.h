#pragma once

#include <QString>

// One plain sentence for whoever reads an error about reaching the media server (a message that
// starts "Get Error: "): the address tried, without the password, and what to check. Empty for
// any other message.
QString ConnectionHint(const QString& errorMessage);
// The same for a connection named elsewhere: address is the base URL without the password,
// settingsFile the file that holds IP, Port, UserName and Password.
QString ConnectionHint(const QString& errorMessage, const QString& address, const QString& settingsFile);
