#include "server/ConnectionHint.h"

#include "base/Globals.h"
#include "base/Settings.h"

#include <QRegularExpression>

#include <curl/curl.h>

QString ConnectionHint(const QString& errorMessage)
{
    return ConnectionHint(errorMessage, BuildBaseURL(UserName, QString(), IP, Port), SettingsFileName());
}

QString ConnectionHint(const QString& errorMessage, const QString& address, const QString& settings)
{
    static const QRegularExpression getError(QStringLiteral("^Get Error: (?:(\\S+) failed\\. GetLastError = (-?\\d+))?"));
    const QRegularExpressionMatch match = getError.match(errorMessage);
    if (!match.hasMatch())
        return {};
    const QString what = match.captured(1);
    // The number is libcurl's result code; its own text says in words what went wrong.
    const QString reason = QString::fromUtf8(curl_easy_strerror(static_cast<CURLcode>(match.captured(2).toInt())));
    if (what == QStringLiteral("401"))
        return QStringLiteral("The media server at %1 refused the user name and password (401): check UserName and "
                              "Password in %2.")
            .arg(address, settings);
    if (what == QStringLiteral("HttpQueryInfo"))
        return QStringLiteral("No reply from the media server at %1 (%2): check that the server is running and that IP "
                              "and Port in %3 name it.")
            .arg(address, reason, settings);
    if (!what.isEmpty() && what.front().isDigit())
        return QStringLiteral("The media server at %1 answered with status %2: check that IP and Port in %3 name the "
                              "server's web interface.")
            .arg(address, what, settings);
    if (what == QStringLiteral("InternetReadFile"))
        return QStringLiteral("The reply of the media server at %1 broke off (%2): check the server and the network to it.")
            .arg(address, reason);
    return QStringLiteral("The reply of the media server at %1 could not be read whole: check the server and the "
                          "network to it.")
        .arg(address);
}
