#pragma once

#include <QByteArray>
#include <QString>

// Every file the program writes is UTF-8 with a byte-order mark and CR LF line ends, whatever the
// platform.
inline const QByteArray Utf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");
inline const QString CrLf = QStringLiteral("\r\n");

// Text as a terminal or a run log may show it: control characters (C0, DEL, C1, the line and
// paragraph separators) written as \r, \n, \t or \uXXXX, so text from outside can neither move a
// terminal's cursor, change its colours nor add lines. A CR LF pair, the program's own line end,
// stays.
QString EscapeControlCharacters(const QString& text);
