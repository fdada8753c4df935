/*
 * Escapes control characters so that text from outside is shown, but never acted on, by a terminal
 * or a log.
 */
#include "base/TextFormat.h"

namespace {

bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

} // namespace

QString EscapeControlCharacters(const QString& text)
{
    qsizetype first = 0;
    while (first < text.size() && !IsControl(text[first].unicode()))
        ++first;
    // A text without control characters comes back unchanged, without a new string being built.
    if (first == text.size())
        return text;
    QString shown = text.left(first);
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            shown += CrLf;
            ++i;
        } else if (!IsControl(c))
            shown += QChar(c);
        else if (c == u'\r')
            shown += QStringLiteral("\\r");
        else if (c == u'\n')
            shown += QStringLiteral("\\n");
        else if (c == u'\t')
            shown += QStringLiteral("\\t");
        else
            shown += QStringLiteral("\\u") + QString::number(c, 16).toUpper().rightJustified(4, u'0');
    }
    return shown;
}
