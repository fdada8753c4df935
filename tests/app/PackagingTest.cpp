// The install step and the Debian package, made from this very build tree.

#include "support/SimServer.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

const QString buildDir = QStringLiteral(TVLISTOR_BUILD_DIR);
const QString prefix = QStringLiteral(TVLISTOR_INSTALL_PREFIX);

struct TResult {
    int ExitCode = -1;
    QString Output; // standard output and error together
};

TResult Execute(const QString& program, const QStringList& arguments, const QString& folder = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
        return {-1, program + QStringLiteral(" did not finish")};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAll())};
}

// What the program folder holds after an install; the help page comes with the window program.
QStringList ProgramFolderFiles()
{
    QStringList files{QStringLiteral("EnglishGenres.lng"), QStringLiteral("sample.grab"), QStringLiteral("tvlistor")};
    if (QFile::exists(QStringLiteral(TVLISTOR_SOURCE_DIR "/data/Tvlistor.html")))
        files.append(QStringLiteral("Tvlistor.html"));
    files.sort();
    return files;
}

// The XMLTV grabber: a link to the program.
const QString grabberLink = QStringLiteral("tv_grab_zz_tvlistor");

class PackagingTest : public TempDirTest {};

TEST_F(PackagingTest, InstalledFolderGrabsWithCategories)
{
    const QString folder = Path(QStringLiteral("installed"));
    const TResult install = Execute(QStringLiteral(TVLISTOR_CMAKE_COMMAND), {"--install", buildDir, "--prefix", folder});
    ASSERT_EQ(install.ExitCode, 0) << install.Output.toStdString();
    // Only the program folder: the system files are installed on request or by the package.
    QStringList installed = ProgramFolderFiles() << grabberLink;
    installed.sort();
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name), installed);
    // The XMLTV grabber is the program called by another name, wherever the folder goes.
    EXPECT_EQ(QFile::symLinkTarget(folder + u'/' + grabberLink), folder + "/tvlistor");
    const TResult described = Execute(folder + u'/' + grabberLink, {"--description"});
    EXPECT_EQ(described.Output, "DVBViewer Media Server (Tvlistor)\n");

    const TSimServer server({"--today"});
    WriteBytes(folder + "/tvlistor.ini", QStringLiteral("[Globals]\r\nUserName=\r\nIP=127.0.0.1\r\nPort=%1\r\n").arg(server.Port()).toUtf8());
    // Started from elsewhere, it still finds the sample grab file and the genre file beside itself.
    const TResult grab = Execute(folder + "/tvlistor", {"sample.grab", "guide.xml"}, Path(QString()));
    ASSERT_EQ(grab.ExitCode, 0) << grab.Output.toStdString();
    EXPECT_TRUE(ReadBytes(folder + "/guide.xml").contains("<category lang=\"en\">"));
    EXPECT_FALSE(grab.Output.contains("WARNING")) << grab.Output.toStdString();
}

TEST_F(PackagingTest, DebianPackageHoldsTheProgramFolderAndTheSystemFiles)
{
    if (QStandardPaths::findExecutable(QStringLiteral("dpkg-deb")).isEmpty())
        GTEST_SKIP() << "dpkg-deb is not installed";
    const QString packageFolder = Path(QStringLiteral("package"));
    const TResult pack = Execute(QStringLiteral(TVLISTOR_CPACK_COMMAND),
                                 {"-G", "DEB", "--config", buildDir + "/CPackConfig.cmake", "-B", packageFolder});
    ASSERT_EQ(pack.ExitCode, 0) << pack.Output.toStdString();
    const QStringList packages = QDir(packageFolder).entryList({QStringLiteral("*.deb")});
    ASSERT_EQ(packages.size(), 1) << pack.Output.toStdString();
    const QString package = packageFolder + u'/' + packages.first();

    const TResult listing = Execute(QStringLiteral("dpkg"), {"-c", package});
    ASSERT_EQ(listing.ExitCode, 0) << listing.Output.toStdString();
    QStringList files;
    static const QRegularExpression fileLine(QStringLiteral("^-\\S+\\s.*\\s\\.(/\\S+)$"), QRegularExpression::MultilineOption);
    for (auto match = fileLine.globalMatch(listing.Output); match.hasNext();)
        files.append(match.next().captured(1));
    files.sort();
    QStringList expected{QStringLiteral("/lib/systemd/system/tvlistor-grab.service"),
                         QStringLiteral("/lib/systemd/system/tvlistor-grab.timer"),
                         QStringLiteral("/usr/share/applications/tvlistor.desktop"),
                         QStringLiteral("/usr/share/icons/hicolor/scalable/apps/tvlistor.svg")};
    for (const QString& file : ProgramFolderFiles())
        expected.append(prefix + u'/' + file);
    expected.sort();
    EXPECT_EQ(files, expected) << listing.Output.toStdString();
    // Two links make it the XMLTV grabber: beside the program and on the PATH.
    QStringList links;
    static const QRegularExpression linkLine(QStringLiteral("^l\\S+\\s.*\\s\\.(/\\S+) -> (\\S+)$"), QRegularExpression::MultilineOption);
    for (auto match = linkLine.globalMatch(listing.Output); match.hasNext();) {
        const QRegularExpressionMatch link = match.next();
        links.append(link.captured(1) + " -> " + link.captured(2));
    }
    links.sort();
    EXPECT_EQ(links, QStringList({prefix + u'/' + grabberLink + " -> tvlistor", "/usr/bin/" + grabberLink + " -> " + prefix + "/tvlistor"}))
        << listing.Output.toStdString();

    const TResult depends = Execute(QStringLiteral("dpkg-deb"), {"--field", package, "Depends"});
    EXPECT_TRUE(depends.Output.contains(QStringLiteral("libqt6core6"))) << depends.Output.toStdString();
    EXPECT_TRUE(depends.Output.contains(QStringLiteral("libcurl"))) << depends.Output.toStdString();

    const QString root = Path(QStringLiteral("root"));
    ASSERT_EQ(Execute(QStringLiteral("dpkg-deb"), {"-x", package, root}).ExitCode, 0);
    const QString units = root + QStringLiteral("/lib/systemd/system/");
    EXPECT_TRUE(ReadBytes(units + "tvlistor-grab.service")
                    .contains(("\nExecStart=" + prefix + "/tvlistor " + prefix + "/channels.grab /var/lib/tvlistor/guide.xml 0\n").toUtf8()));
    // systemd-analyze checks that the command exists, so the copy it checks names the unpacked one.
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (!analyze.isEmpty()) {
        const QString checked = Path(QStringLiteral("units/"));
        QDir().mkpath(checked);
        WriteBytes(checked + "tvlistor-grab.service",
                   ReadBytes(units + "tvlistor-grab.service").replace(prefix.toUtf8() + "/tvlistor ", (root + prefix + "/tvlistor ").toUtf8()));
        WriteBytes(checked + "tvlistor-grab.timer", ReadBytes(units + "tvlistor-grab.timer"));
        const TResult verify = Execute(analyze, {"verify", checked + "tvlistor-grab.service", checked + "tvlistor-grab.timer"});
        EXPECT_EQ(verify.ExitCode, 0) << verify.Output.toStdString();
        EXPECT_EQ(verify.Output, QString()) << "warnings count as faults";
    }
    const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (!validate.isEmpty()) {
        const TResult desktop = Execute(validate, {root + "/usr/share/applications/tvlistor.desktop"});
        EXPECT_EQ(desktop.ExitCode, 0) << desktop.Output.toStdString();
    }
}

} // namespace
