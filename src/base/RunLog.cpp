#include "base/RunLog.h"

#include <cstdio>
#include <unistd.h>

bool StandardErrorIsTerminal()
{
    static const bool terminal = isatty(STDERR_FILENO) == 1;
    return terminal;
}

void TRunLog::Add(const QString& text, TLineKind kind)
{
    FLines.append({text, kind});
    if (StandardErrorIsTerminal())
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

QStringList TRunLog::Texts() const
{
    QStringList texts;
    texts.reserve(FLines.size());
    for (const TLine& line : FLines)
        texts.append(line.Text);
    return texts;
}
