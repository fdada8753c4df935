#pragma once

#include <QString>

struct TGetFailure;

// One plain sentence for whoever reads an error about reaching the media server: the address
// tried, without the password, and what to check in the settings file named.
QString ConnectionHint(const TGetFailure& failure, const QString& settingsFileName);

// What went wrong in a few words, for a line that has no room for a sentence: "no reply (Couldn't
// connect to server)", "status 404", ...
QString ShortFailureReason(const TGetFailure& failure);
