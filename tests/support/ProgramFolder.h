#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <unistd.h>

// Puts the tvlistor executable into a test's own program folder: hard-linked where the system
// allows it (so that it finds its own settings file there), copied otherwise.
inline void PlaceProgramIn(const QString& folder)
{
    const QString executable = QCoreApplication::applicationDirPath() + QStringLiteral("/tvlistor");
    const QString placed = folder + QStringLiteral("/tvlistor");
    if (::link(QFile::encodeName(executable).constData(), QFile::encodeName(placed).constData()) != 0)
        QFile::copy(executable, placed);
}
