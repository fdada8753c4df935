#include "base/AtomicFile.h"

#include "base/Exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <atomic>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The name of the temporary file an atomic write has open; what a signal handler removes.
std::atomic<const char*> fileBeingWritten = nullptr;
static_assert(std::atomic<const char*>::is_always_lock_free, "a signal handler may only touch a lock-free atomic");

} // namespace

void RemoveFileBeingWritten()
{
    if (const char* name = fileBeingWritten.load())
        ::unlink(name);
}

bool WriteAll(int fd, QByteArrayView content)
{
    const char* data = content.data();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

TAccessTaken WriteFileAtomically(const QString& fileName, const QByteArray& content, TFileAccess access)
{
    return WriteFileAtomically(fileName, [&content](int fd) { return WriteAll(fd, content); }, access);
}

bool TakeOverAccess(int fd, const QString& replaced, TAccessTaken& taken)
{
    struct stat existing {};
    if (replaced.isEmpty() || ::stat(QFile::encodeName(replaced).constData(), &existing) != 0)
        return true;
    struct stat own {};
    // Before the mode: a change of group may clear bits the mode then sets again.
    const bool otherGroup = ::fstat(fd, &own) == 0 && own.st_gid != existing.st_gid;
    // A group this process may not give leaves the file its own group, which is said, not fatal.
    if (otherGroup && ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid) != 0)
        taken.GroupLost = existing.st_gid;
    return ::fchmod(fd, existing.st_mode & 0777) == 0;
}

namespace {

QString GroupName(gid_t group)
{
    const struct group* entry = ::getgrgid(group);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(group);
}

} // namespace

QString GroupNotKeptWarning(const QString& fileName, gid_t lostGroup)
{
    struct stat now {};
    const QString current = ::stat(QFile::encodeName(fileName).constData(), &now) == 0 ? GroupName(now.st_gid) : QStringLiteral("?");
    return QStringLiteral("%1 could not keep its group %2, which this run may not give; it now has the group %3, whose "
                          "members alone may read it where others may not.")
        .arg(fileName, GroupName(lostGroup), current);
}

TAccessTaken WriteFileAtomically(const QString& fileName, const std::function<bool(int fd)>& write, TFileAccess access)
{
    const QByteArray target = QFile::encodeName(fileName);
    struct stat existing {};
    const bool targetExists = ::stat(target.constData(), &existing) == 0;
    // New files get the usual 0666 less umask (applied by open); owner-only means 0600 whatever
    // exists. A replacement is never wider than its old file while it is written.
    mode_t mode = 0666;
    if (access == TFileAccess::OwnerOnly)
        mode = 0600;
    else if (targetExists)
        mode = existing.st_mode & 0777;

    QByteArray temporary;
    int fd = -1;
    const auto written = qScopeGuard([] { fileBeingWritten = nullptr; });
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        // Named before it exists: a signal that comes as it is made still finds it.
        fileBeingWritten = temporary.constData();
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0)
            fileBeingWritten = nullptr;
        if (fd < 0 && errno != EEXIST)
            RaiseCreateError(fileName, SystemErrorText(errno));
    }
    if (fd < 0)
        RaiseCreateError(fileName, SystemErrorText(EEXIST));

    // An existing file's mode is restored exactly, not narrowed by the umask.
    TAccessTaken taken;
    bool ok = access == TFileAccess::OwnerOnly ? ::fchmod(fd, mode) == 0 : TakeOverAccess(fd, fileName, taken);
    ok = ok && write(fd) && ::fsync(fd) == 0;
    const int writeError = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temporary.constData(), target.constData()) == 0)
        return taken;
    const int error = ok ? errno : writeError;
    ::unlink(temporary.constData());
    RaiseCreateError(fileName, SystemErrorText(error));
}

QString LinkedFile(const QString& fileName)
{
    QString path = fileName;
    // As many links as the kernel follows: a loop ends at one of its links.
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(path);
        if (!info.isSymLink())
            break;
        path = info.symLinkTarget();
    }
    return path;
}
