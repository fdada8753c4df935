#pragma once

#include <QString>

// The executable's folder, ending in "/".
QString ProgramFolder();
QString StripProgramFolder(const QString& path);
