#include "base/Connection.h"

#include <QUrl>

namespace {

// A user name or password holding "@", ":", "/", "?" or "#" would otherwise move where the URL's
// host begins, sending the request (and the credentials) elsewhere; HTTP decodes them again.
QString UserInfoText(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

} // namespace

QString BuildBaseURL(const QString& user, const QString& password, const QString& host, const QString& port)
{
    QString url = host;
    if (!user.isEmpty()) {
        url.prepend(u'@');
        if (!password.isEmpty())
            url.prepend(u':' + UserInfoText(password));
        url.prepend(UserInfoText(user));
    }
    return QStringLiteral("http://") + url + u':' + port + u'/';
}

QString TConnection::BaseURL() const { return BuildBaseURL(UserName, Password, IP, Port); }
