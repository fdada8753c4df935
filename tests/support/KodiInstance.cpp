/*
 * Runs a real Kodi for tests. The constructor first gets a virtual X screen (FScreen is declared
 * before FKodi, so it exists before the constructor body runs). It then writes Kodi's settings
 * into a temporary HOME, starts the Kodi binary and polls JSON-RPC until Kodi answers, and only
 * then enables each add-on. Calls go through the program's own connection code with a stop flag
 * that is never set. Failures throw std::runtime_error carrying Kodi's log. The destructor body
 * ends Kodi before the screen and the temporary home are destroyed.
 */
#include "support/KodiInstance.h"

#include "player/Kodi.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <atomic>
#include <stdexcept>

namespace {

// The harness waits for Kodi until its own deadlines; nothing stops a call early.
const std::atomic<bool> NeverStopped = false;

// Creates the parent folder first, e.g. "a/b/settings.xml" gives "a/b". It throws when the file
// cannot be opened or when fewer bytes than given were written.
void WriteFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Setting values go into XML element text, so characters such as < and & are escaped before UTF-8
// encoding.
QByteArray Escaped(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

// Asks politely first, then kills when the grace period passes. The second wait uses Qt's default
// timeout.
void Stop(QProcess& process, int graceMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished();
    }
}

// Kodi itself, not the kodi script, which would outlive a stop and restart Kodi after a crash.
QString KodiBinary()
{
    // Looks in each subfolder of /usr/lib, e.g. a multiarch folder, and takes the first match. The
    // empty result when nothing matches is what Installed checks.
    for (const QString& folder : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString binary = QStringLiteral("/usr/lib/") + folder + QStringLiteral("/kodi/kodi.bin");
        if (QFile::exists(binary))
            return binary;
    }
    return {};
}

} // namespace

// Lines are read at most 30 s; the remaining time is clamped to at least 1 ms so the last wait
// stays a positive timeout. The loop ends on a whole line or on a wait that fails.
TVirtualScreen::TVirtualScreen()
{
    // Xvfb writes the display it took to the descriptor given, here its standard output.
    FProcess.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                            QStringLiteral("tcp")});
    const QDeadlineTimer deadline(30000);
    while (!FProcess.canReadLine()
           && FProcess.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime()))))
        ;
    if (!FProcess.canReadLine())
        throw std::runtime_error("Xvfb did not start: " + FProcess.readAllStandardError().toStdString());
    // Xvfb prints only the display number, e.g. "99\n", which becomes ":99".
    FDisplay = u':' + QString::fromLatin1(FProcess.readLine().trimmed());
}

TVirtualScreen::~TVirtualScreen() { Stop(FProcess, 5000); }

bool TKodiInstance::Installed(const QString& addOnId)
{
    // All three must be present: the binary, Xvfb on PATH, and the add-on's addon.xml.
    return !KodiBinary().isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        && QFile::exists(QStringLiteral("/usr/share/kodi/addons/") + addOnId + QStringLiteral("/addon.xml"));
}

TKodiInstance::TKodiInstance(const QList<TAddOn>& addOns)
{
    const QString userData = FHome.path() + QStringLiteral("/.kodi/userdata/");
    // Remote control from this machine, over TCP. Kodi keeps a time zone of its own (the system's
    // unless set) and sets it for its add-ons too: that of TZ when the test sets one.
    QByteArray guiSettings = "<settings version=\"2\">\n  <setting id=\"services.esenabled\">true</setting>\n"
                             "  <setting id=\"services.esallinterfaces\">false</setting>\n";
    // E.g. TZ=Europe/Berlin adds locale.timezone Europe/Berlin; without TZ no zone setting is
    // written.
    if (const QByteArray zone = qgetenv("TZ"); !zone.isEmpty())
        guiSettings += "  <setting id=\"locale.timezone\">" + Escaped(QString::fromUtf8(zone)) + "</setting>\n";
    WriteFile(userData + QStringLiteral("guisettings.xml"), guiSettings + "</settings>\n");
    for (const TAddOn& addOn : addOns) {
        QByteArray settings = "<settings version=\"2\">\n";
        // One setting element per map entry; QMap yields them sorted by key.
        for (auto setting = addOn.Settings.begin(); setting != addOn.Settings.end(); ++setting)
            settings += "  <setting id=\"" + Escaped(setting.key()) + "\">" + Escaped(setting.value()) + "</setting>\n";
        WriteFile(userData + QStringLiteral("addon_data/") + addOn.Id + QStringLiteral("/settings.xml"),
                  settings + "</settings>\n");
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), FHome.path());
    environment.insert(QStringLiteral("DISPLAY"), FScreen.Display());
    // Kodi must draw on the Xvfb display, not on a Wayland session the test runner may have.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // No session bus: Kodi would otherwise start one through the X server.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + FHome.path()
                           + QStringLiteral("/no-session-bus"));
    FKodi.setProcessEnvironment(environment);
    // Kodi's stdout and stderr go into one file, whose tail Log adds to failure messages.
    FKodi.setProcessChannelMode(QProcess::MergedChannels);
    FKodi.setStandardOutputFile(FHome.path() + QStringLiteral("/kodi.out"));
    FKodi.start(KodiBinary(), {QStringLiteral("--windowing=x11")});

    // A loaded machine may take a minute to bring Kodi up.
    const QDeadlineTimer deadline(90000);
    // Each attempt waits at most 2 s, with 250 ms between attempts. The process ending is checked
    // too, so a crash fails at once instead of after 90 s.
    while (!KodiAnswers(Connection(), 2000, NeverStopped)) {
        if (deadline.hasExpired() || FKodi.state() == QProcess::NotRunning)
            Fail(QStringLiteral("Kodi did not answer on 127.0.0.1:9090"));
        QThread::msleep(250);
    }
    // Enabling is done only after Kodi answers, since the calls need the JSON-RPC service.
    for (const TAddOn& addOn : addOns)
        Call(QStringLiteral("Addons.SetAddonEnabled"), {{QStringLiteral("addonid"), addOn.Id}, {QStringLiteral("enabled"), true}});
}

TKodiInstance::~TKodiInstance()
{
    // Quitting through JSON-RPC gives Kodi a clean shutdown. Any error is swallowed because a
    // destructor must not throw, and Stop below terminates or kills Kodi regardless.
    try {
        Call(QStringLiteral("Application.Quit"), {}, 2000);
    } catch (const std::exception&) {
        // Ended below in any case.
    }
    Stop(FKodi, 20000);
}

QJsonValue TKodiInstance::Call(const QString& method, const QJsonObject& params, int timeoutMs) const
{
    return KodiCall(Connection(), method, params, timeoutMs, NeverStopped);
}

QJsonArray TKodiInstance::WaitForChannels(int count, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    QJsonArray channels;
    // Each round rebuilds the list from both groups, so channels are never counted twice across
    // rounds.
    while (!deadline.hasExpired()) {
        channels = {};
        try {
            for (const QLatin1String group : {QLatin1String("alltv"), QLatin1String("allradio")}) {
                const QJsonValue reply = Call(QStringLiteral("PVR.GetChannels"),
                                              {{QStringLiteral("channelgroupid"), group},
                                               {QStringLiteral("properties"),
                                                QJsonArray{QStringLiteral("uniqueid"), QStringLiteral("channelnumber")}}});
                for (const QJsonValue& channel : reply[QLatin1String("channels")].toArray())
                    channels.append(channel);
            }
        } catch (const std::exception&) {
            // The PVR manager is not up yet.
        }
        // At least count, not exactly count; e.g. 8 channels satisfy a wait for 7.
        if (channels.size() >= count)
            return channels;
        QThread::msleep(500);
    }
    // Reports the size from the last round, which may be partial if a call in that round threw.
    Fail(QStringLiteral("Kodi showed %1 channels, not %2").arg(channels.size()).arg(count));
}

QString TKodiInstance::Log() const
{
    QFile log(FHome.path() + QStringLiteral("/.kodi/temp/kodi.log"));
    QFile out(FHome.path() + QStringLiteral("/kodi.out"));
    // Includes all of kodi.log but only the last 4000 bytes of the merged output, to keep messages
    // bounded.
    const QByteArray text = (log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray("(no kodi.log)")) + "\n--- output:\n"
        + (out.open(QIODevice::ReadOnly) ? out.readAll().right(4000) : QByteArray());
    return QString::fromUtf8(text);
}

void TKodiInstance::Fail(const QString& what) const
{
    throw std::runtime_error((what + QStringLiteral("; Kodi's log:\n") + Log()).toStdString());
}
