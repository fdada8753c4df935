/*
 * Turns a failed request to the media server into words for the user. ConnectionHint gives a full
 * sentence that names the address and what to check in the settings file, and ShortFailureReason
 * gives a few words for a status line. Both choose their text by the step at which the request
 * failed, and for some steps both add libcurl's own text for the curl code.
 */
#include "server/ConnectionHint.h"

#include "server/HttpGet.h"

#include <curl/curl.h>

namespace {

// libcurl's own text says in words what went wrong.
QString CurlReason(const TGetFailure& failure)
{
    return QString::fromUtf8(curl_easy_strerror(static_cast<CURLcode>(failure.CurlCode)));
}

} // namespace

QString ConnectionHint(const TGetFailure& failure, const QString& settingsFileName)
{
    const QString& address = failure.Address;
    const QString reason = CurlReason(failure);
    switch (failure.Step) {
    case TGetStep::Status:
        // Any other status, e.g. 404, is taken as a sign that IP and Port name something other
        // than the server's web interface.
        if (failure.HttpStatus == 401)
            return QStringLiteral("The media server at %1 refused the user name and password (401): check UserName and "
                                  "Password in %2.")
                .arg(address, settingsFileName);
        return QStringLiteral("The media server at %1 answered with status %2: check that IP and Port in %3 name the "
                              "server's web interface.")
            .arg(address, QString::number(failure.HttpStatus), settingsFileName);
    case TGetStep::Reply:
        return QStringLiteral("No reply from the media server at %1 (%2): check that the server is running and that IP "
                              "and Port in %3 name it.")
            .arg(address, reason, settingsFileName);
    case TGetStep::Protocol:
        // libcurl's words ("Unsupported protocol") would send a reader after the URL's scheme.
        return QStringLiteral("The media server at %1 answered, but not with a valid HTTP reply: check that IP and Port in "
                              "%2 name the server's web interface.")
            .arg(address, settingsFileName);
    case TGetStep::Read:
        return QStringLiteral("The reply of the media server at %1 broke off (%2): check the server and the network to it.")
            .arg(address, reason);
    // Open, TimeLimit and SizeLimit leave the switch for the general sentence below, which carries
    // no curl reason.
    case TGetStep::Open:
    case TGetStep::TimeLimit:
    case TGetStep::SizeLimit:
        break;
    }
    return QStringLiteral("The reply of the media server at %1 could not be read whole: check the server and the "
                          "network to it.")
        .arg(address);
}

QString ShortFailureReason(const TGetFailure& failure)
{
    // Unlike ConnectionHint, Protocol keeps libcurl's words here, and the time and size limits get
    // words of their own; only Open falls to the default.
    switch (failure.Step) {
    case TGetStep::Status:
        return failure.HttpStatus == 401 ? QStringLiteral("user name or password refused (401)")
                                         : QStringLiteral("status ") + QString::number(failure.HttpStatus);
    case TGetStep::Reply:
        return QStringLiteral("no reply (") + CurlReason(failure) + u')';
    case TGetStep::Read:
        return QStringLiteral("reply broke off (") + CurlReason(failure) + u')';
    case TGetStep::Protocol:
        return QStringLiteral("no valid HTTP reply (") + CurlReason(failure) + u')';
    case TGetStep::TimeLimit:
        return QStringLiteral("reply took too long");
    case TGetStep::SizeLimit:
        return QStringLiteral("reply too large");
    case TGetStep::Open:
        break;
    }
    // Also reached by any step value that the switch does not name.
    return QStringLiteral("no request could be made");
}
