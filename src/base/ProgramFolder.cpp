/*
 * Gives the executable's folder with a trailing slash, and cuts that folder off any path lying
 * directly in it.
 */
#include "base/ProgramFolder.h"

#include <QCoreApplication>

QString ProgramFolder() { return QCoreApplication::applicationDirPath() + u'/'; }

QString StripProgramFolder(const QString& path)
{
    const int slash = path.lastIndexOf(u'/');
    if (slash >= 0 && path.left(slash + 1) == ProgramFolder())
        return path.mid(slash + 1);
    return path;
}
