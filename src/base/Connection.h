#pragma once

#include <QString>

// Where the media server is, how to log in and the zone its clock runs in. The address and the
// login are never parsed or validated, only joined into URLs.
struct TConnection {
    QString UserName = QStringLiteral("RERUviv");
    QString Password;
    QString IP = QStringLiteral("127.0.0.1");
    QString Port = QStringLiteral("8089");
    // An IANA name, or empty for the machine's zone (base/ServerZone.h).
    QString ServerTimeZone;

    // "http://user:password@host:port/", what every request path is appended to.
    QString BaseURL() const;

    friend bool operator==(const TConnection&, const TConnection&) = default;
};

// "http://user:password@host:port/"; user name and password percent-encoded.
QString BuildBaseURL(const QString& user, const QString& password, const QString& host, const QString& port);
