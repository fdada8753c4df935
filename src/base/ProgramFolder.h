#pragma once

#include <QString>

// The executable's folder, ending in "/".
QString ProgramFolder();
QString ExpandToProgramFolder(const QString& fileName);
QString StripProgramFolder(const QString& path);
