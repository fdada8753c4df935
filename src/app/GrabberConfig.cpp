/*
 * Reads, writes and interactively builds the grabber's configuration: an ini file whose [Server]
 * section holds the connection, the EPG kind and an optional server time zone, and whose channel
 * section lists the channels to grab. ReadGrabberConfig first refuses a file that other users
 * control, then GrabberConfigOf parses it; GrabberConfigDocument builds the same layout back, and
 * WriteGrabberConfig writes it atomically and owner-only. A readable file without a [Server]
 * section is taken for a grab file, whose connection comes from the settings file instead.
 * ConfigureGrabber asks its questions on standard error, reads the answers from the given input,
 * tests the server and loads its channel list before the channels are chosen, and writes only once
 * every answer is in.
 */
#include "app/GrabberConfig.h"

#include "app/ListChannels.h"
#include "base/AtomicFile.h"
#include "base/Exceptions.h"
#include "base/MemIniFile.h"
#include "base/ProgramFiles.h"
#include "base/RunLog.h"
#include "base/ServerZone.h"
#include "base/Settings.h"
#include "channels/ChannelListLoad.h"
#include "channels/ChannelManager.h"
#include "server/ConnectionHint.h"
#include "server/HttpGet.h"
#include "server/VersionProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimeZone>

#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <optional>
#include <termios.h>
#include <vector>
#include <unistd.h>

namespace {

// Holds the connection and EPG kind; whether a file has a non-empty one also decides whether it is
// a configuration or a grab file.
const QString serverSection = QStringLiteral("Server");

// Questions quote the server (channel names) and the file: their control characters are shown,
// never obeyed by the terminal.
void Ask(const QString& question) { PrintOnStandardError(question, false); }

void SayLine(const QString& line) { PrintOnStandardError(line); }

// One line of input without its line end; none at the input's end.
std::optional<QString> ReadLine(std::FILE* input)
{
    // Reads byte by byte up to '\n'. Returns nullopt only when the input ends before any byte, so
    // a last line without a line end still counts and an empty line "\n" gives an empty string;
    // "abc\r\n" gives "abc".
    QByteArray line;
    int c = 0;
    while ((c = std::fgetc(input)) != EOF && c != '\n')
        line.append(static_cast<char>(c));
    if (c == EOF && line.isEmpty())
        return std::nullopt;
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromLocal8Bit(line);
}

// A password typed on a terminal is not shown; an interrupted question gives the echo back.
struct termios savedTerminal {};

// Signal handler: puts the saved terminal settings back, then resets the signal to its default
// action and raises it again, so the process ends as that signal would have ended it.
// savedTerminal is global because a handler takes no other argument.
void RestoreEchoAndDie(int signal)
{
    ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::optional<QString> ReadSecretLine(std::FILE* input)
{
    // Echo is hidden only for standard input on a terminal whose settings could be read; tcgetattr
    // fills savedTerminal here. Piped input is read as any other line.
    const bool terminal = input == stdin && isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &savedTerminal) == 0;
    if (!terminal)
        return ReadLine(input);
    // Only ECHO is cleared; every other terminal flag keeps its value.
    struct termios silent = savedTerminal;
    silent.c_lflag &= static_cast<tcflag_t>(~ECHO);
    const int interruptions[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};
    std::vector<void (*)(int)> previous;
    // The handlers go in before echo is turned off, and the previous ones are kept in the order of
    // interruptions so that they can be put back pairwise.
    for (const int signal : interruptions)
        previous.push_back(std::signal(signal, RestoreEchoAndDie));
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    std::optional<QString> line = ReadLine(input);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
    // Put back only after the echo is restored, so a signal in between still finds it restored.
    for (std::size_t i = 0; i < previous.size(); ++i)
        std::signal(interruptions[i], previous[i]);
    // The user's Enter was not echoed, so the next output would otherwise start on the prompt's
    // line.
    std::fprintf(stderr, "\n");
    return line;
}

// A text setting: empty keeps the current value, "-" clears it.
QString AskText(std::FILE* input, const QString& question, const QString& current, bool clearable)
{
    Ask(QStringLiteral("%1 [%2]: ").arg(question, current));
    const QString answer = ReadLine(input).value_or(QString());
    // "-" clears only where clearable is set; for the address and the port it is taken as the
    // answer itself. An empty answer, or the end of input, keeps the current value.
    if (clearable && answer == QStringLiteral("-"))
        return {};
    return answer.isEmpty() ? current : answer;
}

QString AskPassword(std::FILE* input, const QString& current)
{
    Ask(current.isEmpty() ? QStringLiteral("Password (not shown) [none]: ")
                          : QStringLiteral("Password (not shown; - for none) [keep the current one]: "));
    // The end of input counts as an empty answer and keeps the current password; "-" always clears
    // it.
    const QString answer = ReadSecretLine(input).value_or(QString());
    if (answer == QStringLiteral("-"))
        return {};
    return answer.isEmpty() ? current : answer;
}

TDMSGetEPG AskKind(std::FILE* input, TDMSGetEPG current)
{
    for (;;) {
        Ask(QStringLiteral("EPG kind: 0 DVB, 1 MHW, 2 Extern [%1]: ").arg(static_cast<int>(current)));
        const std::optional<QString> answer = ReadLine(input);
        // The end of input returns the current kind, so the loop cannot spin on a closed input.
        // Only "0", "1" or "2" after trimming is accepted; anything else asks again.
        if (!answer || answer->trimmed().isEmpty())
            return current;
        const QString text = answer->trimmed();
        if (text == QStringLiteral("0") || text == QStringLiteral("1") || text == QStringLiteral("2"))
            return static_cast<TDMSGetEPG>(text.toInt());
        std::fprintf(stderr, "Please answer 0, 1 or 2.\n");
    }
}

// The zone of the server's clock: the current one, else this machine's, is the default; "-" leaves
// the key empty, so that each run takes the machine's zone of its day.
QString AskServerZone(std::FILE* input, const QString& current)
{
    // When there is no current zone and the machine's zone is unknown, the offer stays empty, and
    // an empty answer then leaves the key empty as "-" does.
    const QString offered = current.isEmpty() && IsKnownServerZone(QString::fromUtf8(QTimeZone::systemTimeZoneId()))
        ? QString::fromUtf8(QTimeZone::systemTimeZoneId())
        : current;
    for (;;) {
        Ask(QStringLiteral("Time zone of the server's clock (- for this machine's) [%1]: ").arg(offered));
        const std::optional<QString> answer = ReadLine(input);
        const QString text = answer.value_or(QString()).trimmed();
        if (text.isEmpty())
            return offered;
        if (text == QStringLiteral("-"))
            return {};
        if (IsKnownServerZone(text))
            return text;
        std::fprintf(stderr, "Please answer a time zone name such as Europe/Berlin, or - for this machine's zone.\n");
    }
}

// All and None answer the current channel and every later one.
enum class TChoice { Yes, No, All, None };

TChoice AskChannel(std::FILE* input, const TGrabEntry& entry, bool current)
{
    for (;;) {
        Ask(QStringLiteral("Grab %1? yes, no, all, none [%2]: ").arg(entry.Value, current ? QStringLiteral("yes") : QStringLiteral("no")));
        const std::optional<QString> answer = ReadLine(input);
        const QString text = answer.value_or(QString()).trimmed().toLower();
        // An empty answer or the end of input takes the default. "n" means no, so none has no
        // one-letter form.
        if (text.isEmpty())
            return current ? TChoice::Yes : TChoice::No;
        if (text == QStringLiteral("y") || text == QStringLiteral("yes"))
            return TChoice::Yes;
        if (text == QStringLiteral("n") || text == QStringLiteral("no"))
            return TChoice::No;
        if (text == QStringLiteral("a") || text == QStringLiteral("all"))
            return TChoice::All;
        if (text == QStringLiteral("none"))
            return TChoice::None;
        std::fprintf(stderr, "Please answer yes, no, all or none.\n");
    }
}

// It lists channels as a grab file does: 40,000 of them take about 3 MB.
constexpr qint64 configFileMaxBytes = qint64{16} << 20;

// Falls back to the numeric user id when the user database has no entry for it.
QString UserNameOf(uid_t uid)
{
    const struct passwd* user = ::getpwuid(uid);
    return user ? QString::fromLocal8Bit(user->pw_name) : QString::number(uid);
}

// The file names the server this run trusts and holds a password: like ssh with its keys, a file
// or a link that another user owns is not used (root's are, as root could replace any file), nor
// one that group or others may change.
void RefuseFileOthersControl(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    // Foreign means owned by neither the effective user nor root.
    const auto foreign = [](const struct stat& file) { return file.st_uid != ::geteuid() && file.st_uid != 0; };
    struct stat named {};
    struct stat file {};
    // lstat looks at the link itself, so a link owned by another user is refused even when its
    // target is ours.
    if (::lstat(path.constData(), &named) == 0 && S_ISLNK(named.st_mode) && foreign(named))
        throw EFOpenError(QStringLiteral("%1 is a link that belongs to another user (%2): it is not followed. Run %3 "
                                         "--configure to make a configuration of your own.")
                              .arg(fileName, UserNameOf(named.st_uid), GrabberName));
    // stat follows links and checks the target's owner. When stat fails, file stays zeroed (owner
    // root, no regular file), so no check below fires and the reader reports the missing or
    // unreadable file.
    if (::stat(path.constData(), &file) == 0 && foreign(file))
        throw EFOpenError(QStringLiteral("%1 belongs to another user (%2): it is not used. Run %3 --configure to make "
                                         "a configuration of your own.")
                              .arg(fileName, UserNameOf(file.st_uid), GrabberName));
    // Anything but a regular file is refused when it is read, with its own reason.
    if (S_ISREG(file.st_mode) && (file.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw EFOpenError(QStringLiteral("%1 may be changed by other users (mode %2): it is not used. Make it writable by "
                                         "its owner alone (chmod 600 %1).")
                              .arg(fileName, QString::number(file.st_mode & 07777, 8).rightJustified(4, u'0')));
}

} // namespace

namespace {

// Whether the file reads as an ini document, and whether it has a [Server] section.
std::optional<bool> HasServerSection(const QString& fileName)
{
    // Nullopt when the name is no regular file or reading it throws, for instance past
    // configFileMaxBytes; otherwise true only when [Server] holds at least one value, so an empty
    // [Server] section counts as none.
    try {
        if (!QFileInfo(fileName).isFile())
            return std::nullopt;
        return !TMemIniFile(fileName, TIniEncoding::UTF8, configFileMaxBytes).ReadSectionValues(serverSection).isEmpty();
    } catch (const std::exception&) {
        // Whoever reads the file for its content says what is wrong with it.
        return std::nullopt;
    }
}

// A file that cannot be read is taken for a configuration, whose reader says why.
bool IsGrabFile(const QString& fileName) { return HasServerSection(fileName) == false; }

} // namespace

// True only for a readable file with a non-empty [Server] section; an unreadable file is neither
// this nor a grab file.
bool IsGrabberConfig(const QString& fileName) { return HasServerSection(fileName) == true; }

TGrabberConfig GrabberConfigOf(const TMemIniFile& ini)
{
    TGrabberConfig config;
    config.Connection = ReadConnection(ini, serverSection);
    // A missing key gives deDVB; a value out of range throws EConvertError instead of being
    // clamped.
    const int kind = ini.ReadInteger(serverSection, QStringLiteral("EPGType"), deDVB);
    if (kind < deDVB || kind > deExtern)
        throw EConvertError(QStringLiteral("EPGType in %1 must be 0, 1 or 2.").arg(ini.FileName()));
    config.Kind = static_cast<TDMSGetEPG>(kind);
    config.Channels = GrabEntries(ini);
    return config;
}

// Writes all four connection keys even when empty, and the kind as a number. The zone is written
// only when set, so an empty zone leaves the key absent. Channels keep the order given.
TMemIniFile GrabberConfigDocument(const TGrabberConfig& config)
{
    TMemIniFile ini;
    ini.WriteString(serverSection, QStringLiteral("IP"), config.Connection.IP);
    ini.WriteString(serverSection, QStringLiteral("Port"), config.Connection.Port);
    ini.WriteString(serverSection, QStringLiteral("UserName"), config.Connection.UserName);
    ini.WriteString(serverSection, QStringLiteral("Password"), config.Connection.Password);
    ini.WriteInteger(serverSection, QStringLiteral("EPGType"), config.Kind);
    if (!config.Connection.ServerTimeZone.isEmpty())
        ini.WriteString(serverSection, ServerTimeZoneKey, config.Connection.ServerTimeZone);
    for (const TGrabEntry& entry : config.Channels)
        ini.WriteString(GrabFileSection, entry.Key, entry.Value);
    return ini;
}

TGrabberConfig ReadGrabberConfig(const QString& fileName)
{
    // Checked first, so that a missing file gets the hint to run --configure rather than a read
    // error.
    if (!QFileInfo::exists(fileName))
        throw EFOpenError(QStringLiteral("%1 not found: run %2 --configure first.").arg(fileName, GrabberName));
    // Before anything is read, so that a file other users control is never parsed.
    RefuseFileOthersControl(fileName);
    TGrabberConfig config = GrabberConfigOf(TMemIniFile(fileName, TIniEncoding::UTF8, configFileMaxBytes));
    // Said on every run, where cron and the back-end's log see it; the run goes ahead.
    if (const QString warning = ExposedPasswordWarning(fileName, config.Connection.Password); !warning.isEmpty())
        PrintOnStandardError(GrabberName + QStringLiteral(": ") + warning);
    return config;
}

TGrabberConfig ReadGrabberConfigOrGrabFile(const QString& fileName, const QString& settingsFile)
{
    // A missing or unreadable file is not a grab file either, so ReadGrabberConfig reports why it
    // cannot be used.
    if (!IsGrabFile(fileName))
        return ReadGrabberConfig(fileName);
    if (!QFileInfo::exists(settingsFile))
        throw EFOpenError(QStringLiteral("%1 names no server ([Server]) and the settings file %2 is not found.").arg(fileName, settingsFile));
    TGrabberConfig config;
    // Only the connection is taken from the settings file; Kind keeps TGrabberConfig's default, as
    // a grab file names no kind.
    config.Connection = ReadSettings(TMemIniFile(settingsFile, TIniEncoding::UTF8, SettingsFileMaxBytes)).Connection;
    if (const QString warning = ExposedPasswordWarning(settingsFile, config.Connection.Password); !warning.isEmpty())
        std::fprintf(stderr, "%s: %s\n", GrabberName.toLocal8Bit().constData(), warning.toLocal8Bit().constData());
    config.Channels = GrabEntries(TMemIniFile(fileName, TIniEncoding::UTF8, configFileMaxBytes));
    return config;
}

// The file that holds the server's connection: the settings file for a grab file, otherwise the
// named file itself.
QString ServerFileOf(const QString& fileName, const QString& settingsFile) { return IsGrabFile(fileName) ? settingsFile : fileName; }

void WriteGrabberConfig(const QString& fileName, const TGrabberConfig& config)
{
    // The folder is made first because the atomic write needs it; QDir::mkpath also succeeds when
    // the folder already exists.
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder))
        RaiseCreateError(fileName, QStringLiteral("Cannot create the folder ") + folder);
    // Owner-only because the file holds the password, and RefuseFileOthersControl would refuse it
    // otherwise.
    WriteFileAtomically(fileName, GrabberConfigDocument(config).ToBytes(), TFileAccess::OwnerOnly);
}

void ReportGrabberFailure(const std::exception& e, const QString& configFile)
{
    // A failed request gives a connection hint that names the configuration file; any other
    // exception gives its own message.
    const auto* failure = dynamic_cast<const EGetError*>(&e);
    const QString line = GrabberName + QStringLiteral(": ") + (failure ? ConnectionHint(failure->Failure(), configFile) : ExceptionMessage(e));
    PrintOnStandardError(line);
}

int ConfigureGrabber(const QString& fileName, std::FILE* input, const THttpOptions& http)
{
    TGrabberConfig config;
    // A new file offers no user name: a server asks for none unless its owner set one.
    config.Connection.UserName.clear();
    bool fresh = true;
    try {
        // An existing file is read first so that its values become the offered defaults; if it
        // cannot be used, the failure ends the run with 1 and nothing is written.
        if (QFileInfo::exists(fileName)) {
            config = ReadGrabberConfig(fileName);
            fresh = false;
        }
        TConnection& connection = config.Connection;
        connection.IP = AskText(input, QStringLiteral("Media server address"), connection.IP, false);
        connection.Port = AskText(input, QStringLiteral("Port of its web interface"), connection.Port, false);
        connection.UserName = AskText(input, QStringLiteral("User name (- for none)"), connection.UserName, true);
        connection.Password = AskPassword(input, connection.Password);
        config.Kind = AskKind(input, config.Kind);

        // Built without the password, so the line shown never holds it.
        const QString address = BuildBaseURL(connection.UserName, QString(), connection.IP, connection.Port);
        SayLine(QStringLiteral("Connecting to %1 ...").arg(address));
        // section(..., 1) drops everything up to the first CRLF and shows the rest.
        SayLine(TestConnection(connection.BaseURL(), http).section(QStringLiteral("\r\n"), 1));
        TChannelManager manager;
        for (const QString& warning : LoadChannelList(manager, connection.BaseURL(), http))
            SayLine(warning);
        const TChannelList list = EveryChannel(manager);

        // Earlier choices are matched by key against the server's list, so a chosen channel the
        // server no longer lists is dropped.
        QSet<QString> chosen;
        for (const TGrabEntry& entry : config.Channels)
            chosen.insert(entry.Key);
        QList<TGrabEntry> channels;
        std::optional<bool> rest;
        const QList<TGrabEntry> offered = GrabEntries(list.GrabFile);
        for (qsizetype i = 0; i < offered.size(); ++i) {
            const TGrabEntry& entry = offered[i];
            // A new configuration offers the server's favourites.
            bool take = fresh ? i < list.Favourites : chosen.contains(entry.Key);
            // Once All or None has been answered, rest holds that choice and no more questions are
            // asked.
            if (rest) {
                take = *rest;
            } else {
                switch (AskChannel(input, entry, take)) {
                case TChoice::Yes: take = true; break;
                case TChoice::No: take = false; break;
                // Both take and rest are set, so this channel and every later one follow the
                // answer.
                case TChoice::All: rest = take = true; break;
                case TChoice::None: rest = take = false; break;
                }
            }
            if (take)
                channels.append(entry);
        }
        config.Channels = channels;
        connection.ServerTimeZone = AskServerZone(input, connection.ServerTimeZone);
        // Written only after every answer, so a failure anywhere before this leaves the file as it
        // was.
        WriteGrabberConfig(fileName, config);
        // Reports how many channels were chosen out of all the server offered.
        PrintOnStandardError(QStringLiteral("%1 of %2 channels written to %3").arg(channels.size()).arg(offered.size()).arg(fileName));
        return 0;
    } catch (const std::exception& e) {
        ReportGrabberFailure(e, fileName);
        return 1;
    }
}
