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
class TProgressSink;

// One grab: the XMLTV document of a channel set, written to "<dest>.writing" and moved over the
// destination only when complete. Errors and cancellation end the run as a log line, never as an
// exception out of the thread.
class TGrabThread : public QThread {
    Q_OBJECT
public:
    // Unattended: the grab file, destination and EPG kind of the command line.
    explicit TGrabThread(std::unique_ptr<TProgressSink> sink);
    // Interactive: a channel set the caller keeps alive and unchanged until the thread has finished.
    TGrabThread(const TMemIniFile& GrabChannels, const QString& DestFile, TDMSGetEPG DMSGetEPG,
                std::unique_ptr<TProgressSink> sink);
    // Asks a running grab to stop and waits for it, so deleting a grab never blocks on a
    // request or on a window that no longer takes its lines.
    ~TGrabThread() override;

    // Asks the run to stop: a request under way is abandoned within a second, then the run ends
    // with "Aborted by user". Any thread may call it.
    void RequestStop();
    bool StopRequested() const { return FStopRequested; }
    // True once the run ended with "Success!".
    bool Succeeded() const { return FSucceeded; }

signals:
    // After each channel's programmes are written; queued to the receiver's thread.
    void ChannelsDone(int done, int total);
    // The run is over (emitted on the grab thread as its last act).
    void GrabFinished(bool succeeded);

protected:
    void run() override;

private:
    void Execute();
    void LOG(const QString& s);
    void WriteChannelSection();
    void WriteProgrammes();
    void WriteStoppably(const QByteArray& utf8);
    void CheckStopRequested() const;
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
    std::unique_ptr<TProgressSink> FSink;
    std::atomic<bool> FStopRequested = false;
    std::atomic<bool> FSucceeded = false;
};

// "2013-4-7 09:05:03.042   " + message: the form of every progress line.
QString ProgressLineText(const QDateTime& time, const QString& message);
