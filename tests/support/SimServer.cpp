/*
 * Starts the mediaserver-sim executable as a child process on a port the system picks, reads that
 * port from the server's first output line, and stops the process in the destructor. The server
 * logs each request into the object's temporary folder, which RequestLog and RequestLines read
 * back. Connections asks the running server itself over HTTP.
 */
#include "support/SimServer.h"

#include "support/ChildProcess.h"

#include "server/HttpGet.h"

#include <QFile>
#include <QRegularExpression>

#include <stdexcept>

namespace {

constexpr int StartTimeoutMs = 10000;

} // namespace

QString TSimServer::DataFolder() { return QStringLiteral(TVLISTOR_SOURCE_DIR "/tools/mediaserver-sim/data"); }

QString TSimServer::Executable() { return QStringLiteral(TVLISTOR_SIM_PATH); }

TSimServer::TSimServer(const QStringList& arguments)
{
    // Sanitizer reports of the server reach the test's output instead of vanishing.
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 lets the system choose a free port. The caller's arguments follow the ones set here.
    FProcess.start(Executable(), QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--log"),
                                             FDir.filePath(QStringLiteral("requests.log"))}
                                     + arguments);
    const QByteArray firstLine = ReadLine(FProcess, StartTimeoutMs);
    const auto match = QRegularExpression(QStringLiteral("^listening on [^\\s]+:(\\d+)$"))
                           .match(QString::fromUtf8(firstLine));
    if (!match.hasMatch()) {
        // The child is killed and reaped before throwing, so a failed constructor leaves no
        // process running.
        FProcess.kill();
        FProcess.waitForFinished();
        throw std::runtime_error("mediaserver-sim did not start: " + firstLine.toStdString() + " "
                                 + FProcess.errorString().toStdString());
    }
    FPort = match.captured(1).toInt();
}

TSimServer::~TSimServer() { StopChild(FProcess, "mediaserver-sim"); }

QString TSimServer::BaseURL() const { return QStringLiteral("http://127.0.0.1:%1/").arg(FPort); }

TConnection TSimServer::Connection(const QString& user, const QString& password) const
{
    return {.UserName = user, .Password = password, .IP = QStringLiteral("127.0.0.1"), .Port = QString::number(FPort), .ServerTimeZone = {}};
}

QString TSimServer::BaseURL(const QString& user, const QString& password) const
{
    return Connection(user, password).BaseURL();
}

QString TSimServer::RequestLog() const
{
    QFile log(FDir.filePath(QStringLiteral("requests.log")));
    // A missing or unreadable log gives an empty string, not an error.
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

QStringList TSimServer::RequestLines() const
{
    QStringList lines;
    // The first line and each line after a blank one are request lines; header lines in between
    // are skipped, and so are repeated blanks such as a trailing one.
    bool atRequestLine = true;
    for (const QString& line : RequestLog().split(u'\n')) {
        if (atRequestLine && !line.isEmpty())
            lines += line;
        atRequestLine = line.isEmpty();
    }
    return lines;
}

int TSimServer::Connections() const
{
    // trimmed drops surrounding whitespace such as a newline; text that is not a number gives 0.
    return HttpGet(BaseURL() + QStringLiteral("sim/connections"), {}).trimmed().toInt();
}
