#include "base/Globals.h"

#include "base/Exceptions.h"
#include "base/TextFormat.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>
#include <utility>
#include <unistd.h>

namespace {

// Without a window layer (unattended face, tests) an error box has nowhere to go but stderr.
void ShowErrorOnStderr(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

ErrorBoxFunction errorBox = ShowErrorOnStderr;

// A user name or password holding "@", ":", "/", "?" or "#" would otherwise move where the URL's
// host begins, sending the request (and the credentials) elsewhere; HTTP decodes them again.
QString UserInfoText(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

} // namespace

void AddRunLogLine(const QString& line)
{
    // Channel names and messages may quote a server or a grab file: their control characters are
    // shown, never obeyed, by the file's reader and by a terminal alike.
    const QString shown = EscapeControlCharacters(line);
    RunLog.value().append(shown);
    // A person running the grab by hand sees its progress as it happens.
    static const bool echo = isatty(STDERR_FILENO) == 1;
    if (echo)
        std::fprintf(stderr, "%s\n", shown.toLocal8Bit().constData());
}

QString ErrorLine(const std::exception& e)
{
    return QStringLiteral("ERROR: MESSAGE:  ") + ExceptionClassName(e) + u':' + ExceptionMessage(e);
}

void ReportError(const std::exception& e)
{
    if (Unattended)
        AddRunLogLine(ErrorLine(e));
    else
        errorBox(ErrorLine(e));
}

ErrorBoxFunction SetErrorBox(ErrorBoxFunction showError) { return std::exchange(errorBox, showError); }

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

QString BaseURL() { return BuildBaseURL(UserName, Password, IP, Port); }

std::int64_t EPGRequestChannelNumber(std::int64_t epgChannelId, TDMSGetEPG kind)
{
    constexpr std::uint64_t lowerSevenBytes = (std::uint64_t{1} << 56) - 1;
    const std::uint64_t id = (static_cast<std::uint64_t>(epgChannelId) & lowerSevenBytes)
        | (static_cast<std::uint64_t>(EPGSource[kind]) << 56);
    return static_cast<std::int64_t>(id);
}

QString ProgramFolder() { return QCoreApplication::applicationDirPath() + u'/'; }

QString ExpandToProgramFolder(const QString& fileName)
{
    return fileName.contains(u'/') ? fileName : ProgramFolder() + fileName;
}

QString HelpFileName() { return ProgramFolder() + QStringLiteral("Tvlistor.html"); }

QString StripProgramFolder(const QString& path)
{
    const int slash = path.lastIndexOf(u'/');
    if (slash >= 0 && path.left(slash + 1) == ProgramFolder())
        return path.mid(slash + 1);
    return path;
}
