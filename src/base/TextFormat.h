#pragma once

#include <QByteArray>
#include <QString>

// Every file the program writes is UTF-8 with a byte-order mark and CR LF line ends, whatever the
// platform.
inline const QByteArray Utf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");
inline const QString CrLf = QStringLiteral("\r\n");
