#pragma once

#include <QString>

// One plain sentence for whoever reads an error about reaching the media server (a message that
// starts "Get Error: "): the address tried, without the password, and what to check. Empty for
// any other message.
QString ConnectionHint(const QString& errorMessage);
