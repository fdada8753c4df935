#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// What a line of a run tells whoever reads standard error afterwards: only errors and warnings
// reach a standard error that is not a terminal.
enum class TLineKind : std::uint8_t { Progress, Error, Warning };

// An unattended run's log, kept in memory until the run writes it beside the grab file. Owned by
// the run's start-up; while a grab runs only the grab thread adds to it.
class TRunLog {
public:
    struct TLine {
        QString Text;
        TLineKind Kind = TLineKind::Progress;
    };

    // On a terminal the line is shown at once as well: a person running the grab by hand sees its
    // progress as it happens. Control characters are shown escaped (EscapeControlCharacters), in
    // the log and on the terminal alike (PrintOnStandardError).
    void Add(const QString& text, TLineKind kind = TLineKind::Progress);
    // Adds the line before the last one, the run's verdict ("Success!", the error that ended it),
    // which users and their scripts look for at the end. A terminal has shown the verdict already
    // and shows the line now.
    void AddBeforeVerdict(const QString& text, TLineKind kind);

    const QList<TLine>& Lines() const { return FLines; }
    // The file's lines.
    QStringList Texts() const;

private:
    QList<TLine> FLines;
};

// Whether standard error is a terminal, asked once.
bool StandardErrorIsTerminal();

// The one writer of text to standard error: whatever it quotes from outside (a server's address
// or reply, a file name, a channel name) has its control characters shown escaped, never obeyed
// by a terminal or a mail reader. A line feed follows unless endLine is false (a question).
void PrintOnStandardError(const QString& text, bool endLine = true);
