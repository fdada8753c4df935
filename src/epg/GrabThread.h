#pragma once

#include "base/Connection.h"
#include "base/MemIniFile.h"
#include "base/RunLog.h"
#include "channels/GrabFile.h"
#include "server/EpgKind.h"
#include "server/HttpGet.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>

class TDMSEpgToXmltv;
class TFileWriter;
class TProgressSink;

// Everything one grab needs, built by the face that starts it; the grab reads nothing else.
struct TGrabJob {
    // The grab file's channel section in file order; keys are converted as the grab reaches them.
    QList<TGrabEntry> Channels;
    // The XMLTV file; it grows as "<Destination>.writing".
    QString Destination;
    TDMSGetEPG Kind = deDVB;
    TConnection Connection;
    THttpOptions Http;
    // The genre file's document, loaded by the face; empty when GenreFileMissing.
    TMemIniFile Genres;
    bool GenreFileMissing = false;
    // A switch of the settings file that a grab logs when it is set.
    bool ReportMemoryLeaksOnShutdown = false;
};

// How a grab ended, for whoever reports it.
struct TGrabOutcome {
    // The run ended with "Success!".
    bool Succeeded = false;
    // Channels whose programmes were written, and how many of those the server sent none for.
    int ChannelsDone = 0;
    int ChannelsEmpty = 0;
    // Channels whose reply, as the server meant it, named another channel (or none) in its programmes.
    int ChannelsNamedOtherwise = 0;
    // The job's genre file was not found, so the guide has no categories.
    bool GenreFileMissing = false;
    // The request that ended the run, when one did.
    std::optional<TGetFailure> RequestFailure;
};

// One grab: the XMLTV document of a channel set, written to "<dest>.writing" and moved over the
// destination only when complete. Errors and cancellation end the run as a log line, never as an
// exception out of the thread.
class TGrabThread : public QThread {
    Q_OBJECT
public:
    TGrabThread(TGrabJob job, std::unique_ptr<TProgressSink> sink);
    // Asks a running grab to stop and waits for it, so deleting a grab never blocks on a
    // request or on a window that no longer takes its lines.
    ~TGrabThread() override;

    // Asks the run to stop: a request under way is abandoned within a second, then the run ends
    // with "Aborted by user". Any thread may call it.
    void RequestStop();
    bool StopRequested() const { return FStopRequested; }
    // Once the thread has finished: how the run ended.
    const TGrabOutcome& Outcome() const { return FOutcome; }
    bool Succeeded() const { return FOutcome.Succeeded; }

signals:
    // After each channel's programmes are written; queued to the receiver's thread.
    void ChannelsDone(int done, int total);
    // The run is over (emitted on the grab thread as its last act).
    void GrabFinished(bool succeeded);

protected:
    void run() override;

private:
    void Execute();
    void LOG(const QString& s, TLineKind kind = TLineKind::Progress);
    void WriteChannelSection();
    void WriteProgrammes();
    void WriteStoppably(const QByteArray& utf8);
    void CheckStopRequested() const;
    void ReplaceDestination();
    // The document grows here until it is complete.
    QString TemporaryFileName() const;

    const TGrabJob FJob;
    std::unique_ptr<TDMSEpgToXmltv> FDMSEpgToXmltv;
    std::unique_ptr<TFileWriter> FFileWriter;
    std::unique_ptr<TProgressSink> FSink;
    std::atomic<bool> FStopRequested = false;
    TGrabOutcome FOutcome;
};

// "2013-4-7 09:05:03.042   " + message: the form of every progress line.
QString ProgressLineText(const QDateTime& time, const QString& message);
