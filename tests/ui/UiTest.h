#pragma once

#include "base/Globals.h"

#include "support/SimServer.h"

#include <QString>
#include <QStringList>

#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& lines, std::ostream* out)
{
    *out << '{';
    for (const QString& line : lines)
        *out << "\n  \"" << line.toStdString() << '"';
    *out << "\n}";
}

// Points the connection settings at the stand-in server, without credentials.
inline void UseServer(const TSimServer& server)
{
    IP = QStringLiteral("127.0.0.1");
    Port = QString::number(server.Port());
    UserName.clear();
}
