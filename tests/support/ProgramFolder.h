#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <unistd.h>

// Puts a file the build made into a test's own program folder: hard-linked where the system allows
// it (so that the executable finds its own settings file there), copied otherwise.
inline void PlaceBuiltFileIn(const QString& folder, const QString& name)
{
    const QString built = QCoreApplication::applicationDirPath() + u'/' + name;
    const QString placed = folder + u'/' + name;
    if (::link(QFile::encodeName(built).constData(), QFile::encodeName(placed).constData()) != 0)
        QFile::copy(built, placed);
}

// The executable alone: enough for every face but the window.
inline void PlaceUnattendedProgramIn(const QString& folder) { PlaceBuiltFileIn(folder, QStringLiteral("tvlistor")); }

// The executable and its window module.
inline void PlaceProgramIn(const QString& folder)
{
    PlaceUnattendedProgramIn(folder);
    PlaceBuiltFileIn(folder, QStringLiteral("tvlistor-window.so"));
}
