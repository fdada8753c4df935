#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

enum class TFileAccess { Default, OwnerOnly };

// Writes the whole file under a temporary name beside it and renames that over the target, so a
// crash or a full disk never leaves half a file and the old one stays intact on any failure.
// An existing target keeps its read, write and execute bits (never set-id or sticky bits) unless
// OwnerOnly asks for 0600.
// Raises EFCreateError when anything fails.
void WriteFileAtomically(const QString& fileName, const QByteArray& content,
                         TFileAccess access = TFileAccess::Default);
// The same for content that write puts into the descriptor it is given, returning false with errno
// set when it fails.
void WriteFileAtomically(const QString& fileName, const std::function<bool(int fd)>& write,
                         TFileAccess access = TFileAccess::Default);

// Writes every byte to the descriptor, retrying after interruptions; false with errno set on failure.
bool WriteAll(int fd, QByteArrayView content);
