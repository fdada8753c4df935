#pragma once

#include <QString>

struct TGetFailure;

// One plain sentence for whoever reads an error about reaching the media server: the address
// tried, without the password, and what to check in the settings file named.
QString ConnectionHint(const TGetFailure& failure, const QString& settingsFileName);
