#include "epg/FileWriter.h"

#include "base/AtomicFile.h"
#include "base/Exceptions.h"
#include "base/TextFormat.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr off_t WriteBackBytes = 4 * 1024 * 1024;

// Only a regular file with no other name, owned by whoever runs the grab, may be emptied and
// written: anything else under the temporary name was put there to be followed or to block us.
QString ForeignFileReason(const struct stat& file)
{
    if (!S_ISREG(file.st_mode))
        return QStringLiteral("It is not a regular file.");
    if (file.st_nlink != 1)
        return QStringLiteral("It has more than one name (a hard link).");
    if (file.st_uid != ::geteuid())
        return QStringLiteral("It belongs to another user.");
    return {};
}

[[noreturn]] void RaiseCreateErrorClosing(int fd, const QString& fileName, const QString& reason)
{
    ::close(fd);
    RaiseCreateError(fileName, reason);
}

// Neither follows a link nor waits for a pipe's reader: either would let a planted name decide
// what the grab writes or whether it ends.
int OpenWithoutFollowing(const QByteArray& path, const QString& fileName)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) {
        const int error = errno;
        struct stat named {};
        // ELOOP: the name is a link; ENXIO: a pipe nobody reads or a socket.
        if ((error == ELOOP || error == ENXIO) && ::lstat(path.constData(), &named) == 0 && !S_ISREG(named.st_mode))
            RaiseCreateError(fileName, ForeignFileReason(named));
        RaiseCreateError(fileName, SystemErrorText(error));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        RaiseCreateErrorClosing(fd, fileName, SystemErrorText(errno));
    return fd;
}

// Opens the file without truncating it, wins its lock, and only then empties it. A file whose
// name was renamed or removed by its previous writer between our open and our lock is not ours:
// try again with whatever the name refers to now.
int OpenLocked(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    for (;;) {
        const int fd = OpenWithoutFollowing(path, fileName);
        struct stat opened {};
        if (::fstat(fd, &opened) != 0)
            RaiseCreateErrorClosing(fd, fileName, SystemErrorText(errno));
        if (const QString reason = ForeignFileReason(opened); !reason.isEmpty())
            RaiseCreateErrorClosing(fd, fileName, reason);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            RaiseCreateErrorClosing(fd, fileName,
                                    error == EWOULDBLOCK ? QStringLiteral("Another grab is writing it.")
                                                         : SystemErrorText(error));
        }
        struct stat named {};
        if (::lstat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            // A file an earlier run left keeps its mode, which the guide takes over: never its
            // set-id or sticky bits.
            if ((opened.st_mode & 07000) != 0 && ::fchmod(fd, opened.st_mode & 0777) != 0)
                RaiseCreateErrorClosing(fd, fileName, SystemErrorText(errno));
            if (::ftruncate(fd, 0) != 0)
                RaiseCreateErrorClosing(fd, fileName, SystemErrorText(errno));
            return fd;
        }
        ::close(fd);
    }
}

} // namespace

TFileWriter::TFileWriter(const QString& FileName) : FFileName(FileName), FHandle(OpenLocked(FileName)) {}

TFileWriter::~TFileWriter() { ::close(FHandle); }

TAccessTaken TFileWriter::TakeOverAccessOf(const QString& replaced)
{
    TAccessTaken taken;
    if (!TakeOverAccess(FHandle, replaced, taken))
        RaiseCreateError(FFileName, SystemErrorText(errno));
    return taken;
}

void TFileWriter::WriteUTF8BOM() { WriteUTF8(Utf8Bom); }

void TFileWriter::WriteAsUTF8String(const QString& s) { WriteUTF8(s.toUtf8()); }

// Unbuffered: each call hands the system one large block, and a failure reports the system's
// reason (a full disk says so) instead of surfacing later from a buffer.
void TFileWriter::WriteUTF8(QByteArrayView utf8)
{
    if (!WriteAll(FHandle, utf8))
        RaiseWriteError(errno);
    // The disk takes the document while it grows, so the closing Sync has only the tail left to
    // wait for. A hint: a failure shows in Sync.
    FWritten += utf8.size();
    if (FWritten - FWriteBackStarted >= WriteBackBytes) {
        ::sync_file_range(FHandle, FWriteBackStarted, FWritten - FWriteBackStarted, SYNC_FILE_RANGE_WRITE);
        FWriteBackStarted = FWritten;
    }
}

void TFileWriter::Sync()
{
    if (::fsync(FHandle) != 0)
        RaiseWriteError(errno);
}

void TFileWriter::RaiseWriteError(int error) const
{
    throw EInOutError(QStringLiteral("Cannot write to \"%1\". %2").arg(FFileName, SystemErrorText(error)));
}
