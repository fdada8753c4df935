#include "epg/FileWriter.h"

#include "base/AtomicFile.h"
#include "base/Exceptions.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens the file without truncating it, wins its lock, and only then empties it. A file whose
// name was renamed or removed by its previous writer between our open and our lock is not ours:
// try again with whatever the name refers to now.
int OpenLocked(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    for (;;) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            RaiseCreateError(fileName, SystemErrorText(errno));
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                RaiseCreateError(fileName, QStringLiteral("Another grab is writing it."));
            RaiseCreateError(fileName, SystemErrorText(error));
        }
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev
            && opened.st_ino == named.st_ino) {
            if (::ftruncate(fd, 0) != 0) {
                const int error = errno;
                ::close(fd);
                RaiseCreateError(fileName, SystemErrorText(error));
            }
            return fd;
        }
        ::close(fd);
    }
}

} // namespace

TFileWriter::TFileWriter(const QString& FileName) : FFileName(FileName), FHandle(OpenLocked(FileName)) {}

TFileWriter::~TFileWriter() { ::close(FHandle); }

void TFileWriter::WriteUTF8BOM() { WriteUTF8(QByteArrayLiteral("\xEF\xBB\xBF")); }

void TFileWriter::WriteAsUTF8String(const QString& s) { WriteUTF8(s.toUtf8()); }

// Unbuffered: each call hands the system one large block, and a failure reports the system's
// reason (a full disk says so) instead of surfacing later from a buffer.
void TFileWriter::WriteUTF8(const QByteArray& utf8)
{
    if (!WriteAll(FHandle, utf8))
        RaiseWriteError(errno);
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
