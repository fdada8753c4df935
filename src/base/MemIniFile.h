#pragma once

#include "base/AtomicFile.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <limits>

// How an ini file's bytes become text. FromBOM: the byte-order mark decides among UTF-8 and UTF-16
// of either byte order, and a file without one is read in the locale's character set.
enum class TIniEncoding { FromBOM, UTF8 };

// One line of a section: an entry "key=value", or a line without "=" that is kept as written.
// A comment (";...") is kept too, for writing back, but is no line of its section to a reader.
struct TIniLine {
    QString Key; // the whole line when IsEntry is false
    QString Value;
    bool IsEntry = true;
    bool IsComment = false;
};

// An ini document held in memory: the settings file, grab files and the genre file all use it.
// Sections and keys compare without regard to case; a repeated section or key finds the last one.
class TMemIniFile {
public:
    // An empty document that belongs to no file.
    TMemIniFile();
    // Reads the whole file; a missing file gives an empty document. Raises EFOpenError when the
    // file exists but cannot be read, is not a regular file (a FIFO or a device would block or
    // never end) or holds more than maxBytes, EEncodingError when it is not valid in its encoding.
    explicit TMemIniFile(const QString& fileName, TIniEncoding encoding = TIniEncoding::FromBOM,
                         qint64 maxBytes = std::numeric_limits<qint64>::max());

    const QString& FileName() const { return FFileName; }

    // Replaces the content by the document the text holds.
    void SetText(const QString& text);

    // The lines of the last section of that name, in file order, comments left out.
    QList<TIniLine> ReadSectionValues(const QString& section) const;

    bool SectionExists(const QString& section) const { return FindSection(section) != nullptr; }
    bool ValueExists(const QString& section, const QString& key) const;
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

    // The file form: byte-order mark, the comments before the first section, then per section
    // "[name]", its lines and comments, an empty line; CR LF. A hand edit's comments survive.
    QByteArray ToBytes() const;
    // Replaces the file with ToBytes() in one atomic step; raises EFCreateError on failure.
    void UpdateFile(TFileAccess access = TFileAccess::Default) const;

private:
    enum class TTextEncoding { UTF8, UTF16LE, UTF16BE, Locale };
    struct TSection {
        QString Name;
        QList<TIniLine> Lines;
        QHash<QString, qsizetype> LastEntry; // folded key -> index of its last entry in Lines
    };

    const TSection* FindSection(const QString& section) const;
    TSection& SectionForWriting(const QString& section);
    const TIniLine* FindEntry(const QString& section, const QString& key) const;
    void Rebuild();

    QString FFileName;
    TTextEncoding FEncoding = TTextEncoding::UTF8;
    QStringList FLeadingComments;
    QList<TSection> FSections;
    QHash<QString, qsizetype> FLastSection; // folded name -> index of its last section
};
