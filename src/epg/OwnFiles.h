#pragma once

#include "base/ProgramFiles.h"

#include <QList>
#include <QString>

#include <optional>

// The name under which the program is an XMLTV grabber: the link of that name beside the executable.
inline const QString GrabberName = QStringLiteral("tv_grab_zz_tvlistor");

// The grabber's configuration file when none is named: ~/.xmltv/tv_grab_zz_tvlistor.conf
QString DefaultGrabberConfigFile();

// Whether two names reach one file: the same inode when both exist, otherwise the same name in the
// same folder once links are resolved (a file not written yet), or the same name where a folder
// is not made yet either.
bool SameFile(const QString& a, const QString& b);

// A file no run may write over; What names it in messages ("settings file").
struct TOwnFile {
    QString FileName;
    QString What;
};

// The program's own files: the settings file of these places, the executable and its grabber link,
// the genre file, the help page, the window module and the grabber's default configuration file.
QList<TOwnFile> ProgramFiles(const TProgramPlaces& places);
// The grabber's configuration file of that name, as one of them.
TOwnFile GrabberConfigFile(const QString& fileName);

// The one guard of every face's destinations: the first of the files that writing the destination
// (or its ".writing" beside it, where a grab builds it) would replace; none when it may be written.
std::optional<TOwnFile> OwnFileAt(const QString& destination, const QList<TOwnFile>& files);

// The refusal as the faces with a prompt or a window say it: "WRITER would overwrite the WHAT FILE.";
// empty when the destination may be written.
QString OwnFileRefusal(const QString& writer, const QString& destination, const QList<TOwnFile>& files);
