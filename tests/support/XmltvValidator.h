#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>

#include <optional>

// What XMLTV's own validator (tv_validate_file, Debian package xmltv-util) says about a file:
// its exit code and report, or nothing when it is not installed.
struct TXmltvValidation {
    int ExitCode = -1;
    QString Report;
};

inline std::optional<TXmltvValidation> ValidateXmltvFile(const QString& fileName)
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("tv_validate_file"));
    if (validator.isEmpty())
        return std::nullopt;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without it the validator tries to download the DTD.
    environment.insert(QStringLiteral("XMLTV_SUPPLEMENT"), QStringLiteral("/usr/share/xmltv"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(validator, {fileName});
    if (!process.waitForFinished(120000))
        return TXmltvValidation{-1, QStringLiteral("tv_validate_file did not finish")};
    return TXmltvValidation{process.exitCode(), QString::fromUtf8(process.readAll())};
}
