#pragma once

#include "base/AtomicFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

// Owner of one output file that is being written. The file is created (or emptied) only after an
// exclusive lock on it was won, so two grabs aimed at the same destination never interleave their
// writes: the second one fails at once with a clear error. The lock lives as long as the writer.
// A name that someone else planted (a link, a pipe, a device, another user's file) is refused,
// never followed or waited on.
class TFileWriter {
public:
    // Raises EFCreateError when the file cannot be created, is not ours to write, or another writer
    // holds it.
    explicit TFileWriter(const QString& FileName);
    ~TFileWriter();
    TFileWriter(const TFileWriter&) = delete;
    TFileWriter& operator=(const TFileWriter&) = delete;

    void WriteUTF8BOM();
    void WriteAsUTF8String(const QString& s);
    void WriteUTF8(QByteArrayView utf8);
    // Flushes the file to disk, so that a renamed file is complete even after a crash.
    void Sync();
    // Before the file is renamed over replaced: it takes over that file's mode and group
    // (TakeOverAccess). Raises EFCreateError when the mode cannot be set.
    TAccessTaken TakeOverAccessOf(const QString& replaced);

private:
    [[noreturn]] void RaiseWriteError(int error) const;

    QString FFileName;
    int FHandle;
    // Bytes written, and how many of them the disk has been asked to take already.
    off_t FWritten = 0;
    off_t FWriteBackStarted = 0;
};
