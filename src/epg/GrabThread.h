#pragma once

#include "base/Globals.h"
#include "base/MemIniFile.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

class TDMSEpgToXmltv;
class TFileWriter;

// One grab: the XMLTV document of a channel set, written to "<dest>.writing" and moved over the
// destination only when complete. Errors and cancellation end the run as a log line, never as an
// exception out of the thread.
class TGrabThread : public QThread {
    Q_OBJECT
public:
    // Unattended: the grab file, destination and EPG kind of the command line.
    TGrabThread();
    // Interactive: a channel set the caller keeps alive and unchanged until the thread has finished.
    TGrabThread(const TMemIniFile& GrabChannels, const QString& DestFile, TDMSGetEPG DMSGetEPG);
    ~TGrabThread() override;

    // Asks the run to stop after the current channel.
    void Terminate() { FTerminated = true; }
    // True once the run ended with "Success!".
    bool Succeeded() const { return FSucceeded; }

signals:
    // Interactive mode: each progress line, for the progress dialog (connect it blocking-queued).
    void ProgressLine(const QString& line);

protected:
    void run() override;

private:
    void Execute();
    void LOG(const QString& s);
    void WriteChannelSection();
    void WriteProgrammes();
    void CheckTerminated() const;
    void ReplaceDestination();
    // The document grows here until it is complete.
    QString TemporaryFileName() const;

    std::unique_ptr<TMemIniFile> FOwnedGrabIni;
    const TMemIniFile* FGrabIni;
    QString FFileName;
    TDMSGetEPG FDMSGetEPG;
    TMemIniFile FEnglishGenres;
    std::unique_ptr<TDMSEpgToXmltv> FDMSEpgToXmltv;
    std::unique_ptr<TFileWriter> FFileWriter;
    std::atomic<bool> FTerminated = false;
    std::atomic<bool> FSucceeded = false;
};

// "2013-4-7 09:05:03.042   " + message: the form of every progress line.
QString ProgressLineText(const QDateTime& time, const QString& message);
// Days since 30 December 1899 with the time of day as fraction, in general number format (at most
// 15 significant digits) with the locale's decimal separator: the server's "start=" value.
QString DayNumberText(const QDateTime& time, const QLocale& locale);
