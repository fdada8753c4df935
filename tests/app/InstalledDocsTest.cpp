// The pages the package installs link only to each other: a link to a page the package leaves out
// is a dead link on every installed system, though it works in the source tree.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {

// Every page and link target is read by joining it to this root, so the entries in the docs list
// must be relative to the source tree.
const QString SourceDir = QStringLiteral(TVLISTOR_SOURCE_DIR) + QLatin1Char('/');

// An unopenable file gives an empty string, the same as an empty file; the test turns an empty
// installed page into a failure.
QString ReadText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The source-relative paths the package installs as documentation: files and whole folders.
QStringList InstalledDocs()
{
    QStringList entries;
    // One entry per non-blank line; cleanPath makes entries compare the same whatever their
    // spelling, e.g. "./doc/" becomes "doc".
    for (const QString& line : ReadText(SourceDir + QStringLiteral("debian/tvlistor.docs")).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            entries.append(QDir::cleanPath(line.trimmed()));
    return entries;
}

// A path counts when it equals an entry or lies under a folder entry; the added slash keeps entry
// "doc" from matching "docs/x.md".
bool IsInstalled(const QString& path, const QStringList& installed)
{
    for (const QString& entry : installed)
        if (path == entry || path.startsWith(entry + QLatin1Char('/')))
            return true;
    return false;
}

// The anchors a page's headings give, as the pages' renderers make them.
QSet<QString> Anchors(const QString& markdown)
{
    QSet<QString> anchors;
    static const QRegularExpression heading(QStringLiteral("^#+\\s+(.*)$"), QRegularExpression::MultilineOption);
    static const QRegularExpression dropped(QStringLiteral("[^\\w\\- ]"), QRegularExpression::UseUnicodePropertiesOption);
    for (auto match = heading.globalMatch(markdown); match.hasNext();) {
        // e.g. "## Build & Run" gives "build & run", dropping "&" gives "build  run", and each
        // space then becomes a hyphen: "build--run", so double spaces stay double.
        QString slug = match.next().captured(1).trimmed().toLower();
        slug.remove(dropped);
        anchors.insert(slug.replace(QLatin1Char(' '), QLatin1Char('-')));
    }
    return anchors;
}

TEST(InstalledDocsTest, EveryRelativeLinkOfAnInstalledPageStaysInsideTheInstalledPages)
{
    const QStringList installed = InstalledDocs();
    ASSERT_FALSE(installed.isEmpty());
    // Captures a link target up to the closing parenthesis; a target holding whitespace or a
    // parenthesis is not matched at all.
    static const QRegularExpression link(QStringLiteral("\\]\\(([^)\\s]+)\\)"));
    int links = 0;
    for (const QString& page : installed) {
        if (!page.endsWith(QStringLiteral(".md")))
            continue;
        const QString text = ReadText(SourceDir + page);
        ASSERT_FALSE(text.isEmpty()) << page.toStdString();
        for (auto match = link.globalMatch(text); match.hasNext();) {
            const QString target = match.next().captured(1);
            // Only relative links are counted and checked; links with a scheme and mail links are
            // skipped.
            if (target.contains(QStringLiteral("://")) || target.startsWith(QStringLiteral("mailto:")))
                continue;
            ++links;
            const QString file = target.section(QLatin1Char('#'), 0, 0);
            const QString anchor = target.section(QLatin1Char('#'), 1);
            // A bare "#anchor" refers to the page itself; e.g. page "doc/a.md" with target
            // "../README.md#use" resolves to "README.md" with anchor "use".
            const QString resolved = file.isEmpty() ? page : QDir::cleanPath(QFileInfo(page).path() + QLatin1Char('/') + file);
            SCOPED_TRACE(page.toStdString() + " links to " + target.toStdString());
            EXPECT_TRUE(IsInstalled(resolved, installed)) << "not installed";
            EXPECT_TRUE(QFileInfo::exists(SourceDir + resolved)) << "no such file";
            if (!anchor.isEmpty() && resolved.endsWith(QStringLiteral(".md"))) {
                EXPECT_TRUE(Anchors(ReadText(SourceDir + resolved)).contains(anchor)) << "no such heading";
            }
        }
    }
    // Keeps a link pattern that matches nothing from letting every check pass without testing
    // anything.
    EXPECT_GT(links, 10);
}

} // namespace
