/*
 * Keeps an ini file in memory as a list of sections, each a list of lines, with hash indexes from
 * case-folded names to the last section and last entry of each name. The constructor reads and
 * decodes the file and hands the text to SetText, which parses it and calls Rebuild to fill the
 * indexes. Reads go through FindSection and FindEntry; writes go through SectionForWriting and
 * WriteString, which keep the indexes current themselves. ToBytes writes everything back, comments
 * included, in the encoding the file was read in.
 */
#include "base/MemIniFile.h"

#include "base/Exceptions.h"
#include "base/IntegerText.h"
#include "base/TextFormat.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Raised by DecodeStrict when the bytes are not valid in the encoding they were taken to be in.
TVLISTOR_EXCEPTION_CLASS(EEncodingError, Exception);

namespace {

QString Folded(const QString& name) { return name.toCaseFolded(); }

const QByteArray utf16LeBom("\xFF\xFE", 2);
const QByteArray utf16BeBom("\xFE\xFF", 2);

QString DecodeStrict(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw EEncodingError(QStringLiteral("No mapping for the Unicode character exists in the target multi-byte code page"));
    return text;
}

} // namespace

TMemIniFile::TMemIniFile() = default;

TMemIniFile::TMemIniFile(const QString& fileName, TIniEncoding encoding, qint64 maxBytes) : FFileName(fileName)
{
    // Opened without waiting, so that a FIFO is refused below instead of blocking the open.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A missing file is no error: the document stays empty and keeps the UTF-8 default, so a later
    // write adds a UTF-8 byte-order mark.
    if (fd < 0 && errno == ENOENT)
        return;
    if (fd < 0)
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, SystemErrorText(errno)));
    const QString tooLarge = QStringLiteral("It holds more than %1 bytes.").arg(maxBytes);
    struct stat opened {};
    QString refusal;
    // The checks run on the descriptor that was opened, so the file judged is the file read; the
    // descriptor is closed by hand below because nothing owns it yet.
    if (::fstat(fd, &opened) != 0)
        refusal = SystemErrorText(errno);
    else if (!S_ISREG(opened.st_mode))
        refusal = QStringLiteral("It is not a regular file.");
    else if (opened.st_size > maxBytes)
        refusal = tooLarge;
    if (!refusal.isEmpty()) {
        ::close(fd);
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, refusal));
    }
    QFile file;
    // From here QFile owns the descriptor and closes it, also when a later throw leaves the
    // constructor.
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    // A file that grows while it is read is cut just past the limit and refused all the same.
    const QByteArray bytes = maxBytes < std::numeric_limits<qint64>::max() ? file.read(maxBytes + 1) : file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    if (bytes.size() > maxBytes)
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, tooLarge));

    QByteArrayView body(bytes);
    // With UTF8 asked for, the bytes are decoded as UTF-8 whatever mark they start with; only a
    // UTF-8 mark is stripped.
    if (encoding == TIniEncoding::UTF8 || bytes.startsWith(Utf8Bom)) {
        FEncoding = TTextEncoding::UTF8;
        if (bytes.startsWith(Utf8Bom))
            body = body.sliced(Utf8Bom.size());
        SetText(DecodeStrict(QStringConverter::Utf8, body));
    } else if (bytes.startsWith(utf16LeBom) || bytes.startsWith(utf16BeBom)) {
        const bool little = bytes.startsWith(utf16LeBom);
        FEncoding = little ? TTextEncoding::UTF16LE : TTextEncoding::UTF16BE;
        SetText(DecodeStrict(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE, body.sliced(2)));
    } else {
        FEncoding = TTextEncoding::Locale;
        // Unlike the other branches this decode is not strict, so bytes the locale cannot map do
        // not raise.
        SetText(QStringDecoder(QStringConverter::System).decode(body));
    }
}

void TMemIniFile::SetText(const QString& text)
{
    FSections.clear();
    FLeadingComments.clear();
    TSection* current = nullptr;
    const QStringView all(text);
    qsizetype start = 0;
    // The <= lets a last line without a line break be read; at the very end the slice is empty and
    // skipped. "a\r\nb" gives "a" (CR LF passed together, next start 3), then "b" (start 5 ends
    // the loop); a lone CR or LF also ends a line.
    while (start <= all.size()) {
        qsizetype end = start;
        while (end < all.size() && all[end] != u'\r' && all[end] != u'\n')
            ++end;
        const QStringView line = all.sliced(start, end - start).trimmed();
        if (end < all.size() && all[end] == u'\r' && end + 1 < all.size() && all[end + 1] == u'\n')
            ++end;
        start = end + 1;

        if (line.isEmpty())
            continue;
        // A comment after a header becomes a line of that section marked IsComment; before any
        // header it is kept apart and written first.
        if (line.front() == u';') {
            if (current)
                current->Lines.append(TIniLine{line.toString(), QString(), false, true});
            else
                FLeadingComments.append(line.toString());
            continue;
        }
        if (line.front() == u'[' && line.back() == u']' && line.size() >= 2) {
            // A repeated header makes a second section rather than joining the first; current is
            // taken again after each append, since appending may move the list's elements.
            FSections.append(TSection{line.sliced(1, line.size() - 2).trimmed().toString(), {}, {}});
            current = &FSections.last();
        } else if (current) {
            const qsizetype equals = line.indexOf(u'=');
            if (equals < 0)
                current->Lines.append(TIniLine{line.toString(), QString(), false, false});
            else
                current->Lines.append(TIniLine{line.left(equals).trimmed().toString(),
                                               line.sliced(equals + 1).trimmed().toString(), true, false});
        }
        // Other lines before the first section header belong to nothing and are dropped.
    }
    Rebuild();
}

void TMemIniFile::Rebuild()
{
    FLastSection.clear();
    for (qsizetype s = 0; s < FSections.size(); ++s) {
        TSection& section = FSections[s];
        // Later indexes overwrite earlier ones, so a repeated section or key name finds its last
        // occurrence.
        FLastSection.insert(Folded(section.Name), s);
        section.LastEntry.clear();
        for (qsizetype i = 0; i < section.Lines.size(); ++i)
            if (section.Lines[i].IsEntry)
                section.LastEntry.insert(Folded(section.Lines[i].Key), i);
    }
}

const TMemIniFile::TSection* TMemIniFile::FindSection(const QString& section) const
{
    const auto found = FLastSection.constFind(Folded(section));
    return found == FLastSection.cend() ? nullptr : &FSections[*found];
}

// Writes go to the last section of that name; a new section is appended at the end with the
// caller's spelling and indexed at once.
TMemIniFile::TSection& TMemIniFile::SectionForWriting(const QString& section)
{
    const QString folded = Folded(section);
    const auto found = FLastSection.constFind(folded);
    if (found != FLastSection.cend())
        return FSections[*found];
    FSections.append(TSection{section, {}, {}});
    FLastSection.insert(folded, FSections.size() - 1);
    return FSections.last();
}

const TIniLine* TMemIniFile::FindEntry(const QString& section, const QString& key) const
{
    const TSection* found = FindSection(section);
    if (!found)
        return nullptr;
    const auto entry = found->LastEntry.constFind(Folded(key));
    return entry == found->LastEntry.cend() ? nullptr : &found->Lines[*entry];
}

QList<TIniLine> TMemIniFile::ReadSectionValues(const QString& section) const
{
    const TSection* found = FindSection(section);
    if (!found)
        return {};
    // With no comments to drop, the stored list is returned as a whole.
    if (std::none_of(found->Lines.cbegin(), found->Lines.cend(), [](const TIniLine& line) { return line.IsComment; }))
        return found->Lines;
    QList<TIniLine> lines;
    for (const TIniLine& line : found->Lines)
        if (!line.IsComment)
            lines.append(line);
    return lines;
}

bool TMemIniFile::ValueExists(const QString& section, const QString& key) const { return FindEntry(section, key) != nullptr; }

QString TMemIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const TIniLine* entry = FindEntry(section, key);
    return entry ? entry->Value : defaultValue;
}

int TMemIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    const TIniLine* entry = FindEntry(section, key);
    if (!entry)
        return defaultValue;
    // A value that is no integer text gives the default rather than raising.
    return ParseInt32(entry->Value).value_or(defaultValue);
}

bool TMemIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    // Any nonzero integer is true; a text such as "true" is no integer and gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    TSection& target = SectionForWriting(section);
    const QString folded = Folded(key);
    const auto entry = target.LastEntry.constFind(folded);
    if (entry != target.LastEntry.cend()) {
        // Replacing keeps the entry's place but takes the caller's spelling of the key; earlier
        // duplicates of the key stay untouched.
        target.Lines[*entry] = TIniLine{key, value, true, false};
        return;
    }
    target.Lines.append(TIniLine{key, value, true, false});
    target.LastEntry.insert(folded, target.Lines.size() - 1);
}

void TMemIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TMemIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QByteArray TMemIniFile::ToBytes() const
{
    QString text;
    for (const QString& comment : FLeadingComments)
        text += comment + CrLf;
    for (const TSection& section : FSections) {
        text += u'[' + section.Name + QStringLiteral("]\r\n");
        for (const TIniLine& line : section.Lines)
            text += line.IsEntry ? line.Key + u'=' + line.Value + CrLf : line.Key + CrLf;
        text += CrLf;
    }
    switch (FEncoding) {
    case TTextEncoding::UTF8:
        return Utf8Bom + text.toUtf8();
    case TTextEncoding::UTF16LE:
        return utf16LeBom + QStringEncoder(QStringConverter::Utf16LE).encode(text);
    case TTextEncoding::UTF16BE:
        return utf16BeBom + QStringEncoder(QStringConverter::Utf16BE).encode(text);
    case TTextEncoding::Locale:
        break;
    }
    // The locale form is written in the system encoding without a byte-order mark, as it was read.
    return QStringEncoder(QStringConverter::System).encode(text);
}

void TMemIniFile::UpdateFile(TFileAccess access) const { WriteFileAtomically(FFileName, ToBytes(), access); }
