#include "base/AtomicFile.h"

#include "base/Exceptions.h"

#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <atomic>

#include <cerrno>
#include <fcntl.h>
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

void WriteFileAtomically(const QString& fileName, const QByteArray& content, TFileAccess access)
{
    WriteFileAtomically(fileName, [&content](int fd) { return WriteAll(fd, content); }, access);
}

bool TakeOverAccess(int fd, const QString& replaced)
{
    struct stat existing {};
    if (replaced.isEmpty() || ::stat(QFile::encodeName(replaced).constData(), &existing) != 0)
        return true;
    struct stat own {};
    // Before the mode: a change of group may clear bits the mode then sets again.
    const bool otherGroup = ::fstat(fd, &own) == 0 && own.st_gid != existing.st_gid;
    if (otherGroup && ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid) != 0) {
        // A group this process may not give (not one of its own, or one its user namespace does
        // not map) leaves the file its own group.
    }
    return ::fchmod(fd, existing.st_mode & 0777) == 0;
}

void WriteFileAtomically(const QString& fileName, const std::function<bool(int fd)>& write, TFileAccess access)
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
    bool ok = access == TFileAccess::OwnerOnly ? ::fchmod(fd, mode) == 0 : TakeOverAccess(fd, fileName);
    ok = ok && write(fd) && ::fsync(fd) == 0;
    const int writeError = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temporary.constData(), target.constData()) == 0)
        return;
    const int error = ok ? errno : writeError;
    ::unlink(temporary.constData());
    RaiseCreateError(fileName, SystemErrorText(error));
}
