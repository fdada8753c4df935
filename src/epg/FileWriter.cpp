#include "epg/FileWriter.h"

#include "base/Exceptions.h"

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

TFileWriter::TFileWriter(const QString& FileName) : FFileName(FileName)
{
    const int fd = OpenLocked(FileName);
    if (!FStream.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        RaiseCreateError(FileName, FStream.errorString());
    }
}

TFileWriter::~TFileWriter() = default;

void TFileWriter::WriteUTF8BOM() { Write("\xEF\xBB\xBF", 3); }

void TFileWriter::WriteAsUTF8String(const QString& s) { WriteUTF8(s.toUtf8()); }

void TFileWriter::WriteUTF8(const QByteArray& utf8) { Write(utf8.constData(), utf8.size()); }

void TFileWriter::Write(const char* data, qsizetype size)
{
    if (FStream.write(data, size) != size)
        throw EInOutError(QStringLiteral("Cannot write to \"%1\". %2").arg(FFileName, FStream.errorString()));
}

void TFileWriter::Sync()
{
    if (!FStream.flush() || ::fsync(FStream.handle()) != 0)
        throw EInOutError(QStringLiteral("Cannot write to \"%1\". %2").arg(FFileName, FStream.errorString()));
}
