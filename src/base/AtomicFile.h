#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>

enum class TFileAccess { Default, OwnerOnly };

// What a file took over of the one it replaced: the old file's group, where this process could
// not give it (not one of its groups, or one its user namespace does not map, as under a
// service's PrivateUsers=yes), so whoever read the old file through its group must be told.
struct TAccessTaken {
    std::optional<gid_t> GroupLost;
};

// Writes the whole file under a temporary name beside it and renames that over the target, so a
// crash or a full disk never leaves half a file and the old one stays intact on any failure.
// An existing target keeps its access as TakeOverAccess gives it, unless OwnerOnly asks for 0600.
// Raises EFCreateError when anything fails.
TAccessTaken WriteFileAtomically(const QString& fileName, const QByteArray& content,
                                 TFileAccess access = TFileAccess::Default);
// The same for content that write puts into the descriptor it is given, returning false with errno
// set when it fails.
TAccessTaken WriteFileAtomically(const QString& fileName, const std::function<bool(int fd)>& write,
                                 TFileAccess access = TFileAccess::Default);

// Removes the temporary file of the atomic write under way, if any (the last one begun): for a
// signal handler that ends the process, so that no half-written file stays behind. Safe to call
// in a signal handler.
void RemoveFileBeingWritten();

// Gives the open file that is about to replace another the access of the one it replaces, as
// editors do, so that what a user set on a guide (a group a TV back-end reads through) survives the
// next run: its read, write and execute bits (never set-id or sticky bits, whoever planted the old
// file) and its group where this process may set it (its own groups, or any for root). Returns
// false with errno set when the mode could not be set; an empty name, or none there, leaves fd as it is.
bool TakeOverAccess(int fd, const QString& replaced, TAccessTaken& taken);

// The warning for a file that could not keep its group.
QString GroupNotKeptWarning(const QString& fileName, gid_t lostGroup);

// The file a chain of symbolic links from fileName ends in (fileName itself when it is no link),
// whether or not that file exists yet: what to replace so that the links keep leading to it.
QString LinkedFile(const QString& fileName);

// Writes every byte to the descriptor, retrying after interruptions; false with errno set on failure.
bool WriteAll(int fd, QByteArrayView content);
