#include "base/RunLog.h"

#include "base/TextFormat.h"

#include <cstdio>
#include <unistd.h>

bool StandardErrorIsTerminal()
{
    static const bool terminal = isatty(STDERR_FILENO) == 1;
    return terminal;
}

void TRunLog::Add(const QString& text, TLineKind kind)
{
    // Channel names and messages may quote a server or a grab file: their control characters are
    // shown, never obeyed, by the file's reader and by a terminal alike.
    const QString shown = EscapeControlCharacters(text);
    FLines.append({shown, kind});
    if (StandardErrorIsTerminal())
        PrintOnStandardError(shown);
}

void TRunLog::AddBeforeVerdict(const QString& text, TLineKind kind)
{
    if (FLines.isEmpty()) {
        Add(text, kind);
        return;
    }
    const QString shown = EscapeControlCharacters(text);
    FLines.insert(FLines.size() - 1, {shown, kind});
    if (StandardErrorIsTerminal())
        PrintOnStandardError(shown);
}

void PrintOnStandardError(const QString& text, bool endLine)
{
    std::fprintf(stderr, endLine ? "%s\n" : "%s", EscapeControlCharacters(text).toLocal8Bit().constData());
}

QStringList TRunLog::Texts() const
{
    QStringList texts;
    texts.reserve(FLines.size());
    for (const TLine& line : FLines)
        texts.append(line.Text);
    return texts;
}
