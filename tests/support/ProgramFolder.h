#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <unistd.h>

// Puts the tvlistor executable and its window module into a test's own program folder: hard-linked
// where the system allows it (so that it finds its own settings file there), copied otherwise.
inline void PlaceProgramIn(const QString& folder)
{
    for (const QString& name : {QStringLiteral("tvlistor"), QStringLiteral("tvlistor-window.so")}) {
        const QString built = QCoreApplication::applicationDirPath() + u'/' + name;
        const QString placed = folder + u'/' + name;
        if (::link(QFile::encodeName(built).constData(), QFile::encodeName(placed).constData()) != 0)
            QFile::copy(built, placed);
    }
}
