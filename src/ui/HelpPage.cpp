/*
 * Finds the user guide through DataFileName, by its fixed file name.
 */
#include "ui/HelpPage.h"

#include "base/ProgramFiles.h"

QString HelpFileName() { return DataFileName(QStringLiteral("Tvlistor.html")); }
