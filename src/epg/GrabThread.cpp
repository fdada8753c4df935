/*
 * Runs one grab on its own thread. Execute creates the locked temporary file, writes the XMLTV
 * head and channel elements, then streams each channel's converted programmes through a
 * TGrabPipeline. Last, it syncs the file and renames it over the destination. Each step adds a
 * timestamped line to the sink. Any std::exception, including the abort a stop request raises, is
 * caught in Execute, logged and recorded in FOutcome. The stop flag is shared with the pipeline,
 * and the run checks it after each channel, before each write slice and when each channel element
 * is built.
 */
#include "epg/GrabThread.h"

#include "base/Exceptions.h"
#include "base/IntegerText.h"
#include "base/Version.h"
#include "channels/GrabFile.h"
#include "epg/DMSEpgReaders.h"
#include "epg/FileWriter.h"
#include "epg/GrabPipeline.h"
#include "epg/ProgressSink.h"
#include "epg/XmltvText.h"
#include "server/RequestNumber.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstdio>

QString ProgressLineText(const QDateTime& time, const QString& message)
{
    const QDate date = time.date();
    return QStringLiteral("%1-%2-%3 %4   ")
               .arg(date.year())
               .arg(date.month())
               .arg(date.day())
               .arg(time.time().toString(QStringLiteral("HH:mm:ss.zzz")))
        + message;
}

TGrabThread::TGrabThread(TGrabJob job, std::unique_ptr<TProgressSink> sink)
    : FJob(std::move(job)),
      FDMSEpgToXmltv(std::make_unique<TDMSEpgToXmltv>(FJob.Genres)),
      FSink(std::move(sink))
{
    FDMSEpgToXmltv->SetServerZone(FJob.Connection.ServerTimeZone);
    FOutcome.GenreFileMissing = FJob.GenreFileMissing;
}

TGrabThread::~TGrabThread()
{
    // The stop flag is set and the sink released before the wait, so the wait needs neither a
    // pending request nor a sink that still takes lines.
    RequestStop();
    FSink->Release();
    wait();
}

void TGrabThread::RequestStop() { FStopRequested = true; }

void TGrabThread::run()
{
    Execute();
    // Emitted whatever happened, since Execute catches every std::exception.
    emit GrabFinished(FOutcome.Succeeded);
}

QString TGrabThread::TemporaryFileName() const { return FJob.Destination + QStringLiteral(".writing"); }

void TGrabThread::LOG(const QString& s, TLineKind kind)
{
    FSink->Add(ProgressLineText(QDateTime::currentDateTime(), s), kind);
}

void TGrabThread::CheckStopRequested() const
{
    if (FStopRequested)
        RaiseAborted();
}

void TGrabThread::Execute()
{
    const QString temporaryName = TemporaryFileName();
    try {
        if (FJob.ReportMemoryLeaksOnShutdown)
            LOG(QStringLiteral("ReportMemoryLeaksOnShutdown=1"));
        LOG(QStringLiteral("Tvlistor ") + ProgramVersion);
        // When this constructor raises, FFileWriter stays null, so the catch below leaves the
        // temporary file alone.
        FFileWriter = std::make_unique<TFileWriter>(temporaryName);
        LOG(temporaryName + QStringLiteral(" created"));
        LOG(QStringLiteral("Writing <channel> Section"));
        WriteChannelSection();
        LOG(QStringLiteral("GRAB LOG:"));
        LOG(QStringLiteral("EPG type: ") + EPGTypeNames[FJob.Kind]);
        WriteProgrammes();
        // The rename happens while the writer, and so its lock, still exists; the reset afterwards
        // closes the file.
        ReplaceDestination();
        FFileWriter.reset();
        FOutcome.Succeeded = true;
        LOG(QStringLiteral("Success!"));
    } catch (const std::exception& e) {
        // Only a temporary file this run created and still holds is ours to delete; one that
        // another grab is writing stays.
        if (FFileWriter) {
            if (QFile::remove(temporaryName))
                LOG(temporaryName + QStringLiteral(" deleted"));
            FFileWriter.reset();
        }
        // A request failure is kept for whoever reports the outcome; an abort is logged as a plain
        // progress line, anything else as an error line.
        if (const auto* failure = dynamic_cast<const EGetError*>(&e))
            FOutcome.RequestFailure = failure->Failure();
        if (dynamic_cast<const EAbort*>(&e))
            LOG(ExceptionMessage(e));
        else
            LOG(ErrorLine(e), TLineKind::Error);
    }
}

// The complete document replaces the destination in one step while this run still holds the
// temporary file's lock, so no reader ever sees a missing or half-written destination.
void TGrabThread::ReplaceDestination()
{
    const QString temporaryName = TemporaryFileName();
    FFileWriter->Sync();
    const QString& destination = FJob.Destination;
    // Mode and group are taken over before the rename, while the destination still names the
    // replaced file.
    FOutcome.GroupLost = FFileWriter->TakeOverAccessOf(destination).GroupLost;
    // Checked first, so the log can tell whether an older destination was replaced.
    const bool replacing = QFile::exists(destination);
    if (::rename(QFile::encodeName(temporaryName).constData(), QFile::encodeName(destination).constData()) != 0)
        throw EInOutError(QStringLiteral("Cannot rename \"%1\" to \"%2\". %3")
                              .arg(temporaryName, destination, SystemErrorText(errno)));
    if (replacing)
        LOG(destination + QStringLiteral(" deleted"));
    LOG(temporaryName + QStringLiteral(" renamed to ") + destination);
}

// A channel's programmes go to disk a slice at a time, so a stop request need not wait for all of
// them.
void TGrabThread::WriteStoppably(const QByteArray& utf8)
{
    // A 20 MiB buffer goes out as slices of 8, 8 and 4 MiB, with a stop check before each; an
    // empty buffer writes nothing and checks nothing.
    constexpr qsizetype sliceSize = 8 * 1024 * 1024;
    for (qsizetype at = 0; at < utf8.size(); at += sliceSize) {
        CheckStopRequested();
        FFileWriter->WriteUTF8(QByteArrayView(utf8).sliced(at, std::min(sliceSize, utf8.size() - at)));
    }
}

void TGrabThread::WriteChannelSection()
{
    FFileWriter->WriteUTF8BOM();
    // The channel elements are gathered in memory and written in one piece after the loop.
    QString lines = XmltvDocumentHead();
    for (const TGrabEntry& entry : FJob.Channels) {
        lines += XmltvChannelElement(entry);
        CheckStopRequested();
    }
    FFileWriter->WriteAsUTF8String(lines);
}

void TGrabThread::WriteProgrammes()
{
    const auto total = static_cast<int>(FJob.Channels.size());
    QList<TEpgAsk> asks;
    // With no Start, each ask covers programmes from the moment its request goes out.
    for (const TGrabEntry& entry : FJob.Channels)
        asks.append({entry.Key, std::nullopt});
    // With TAfterFailure::Stop, a failed request ends the asks; its exception leaves ConvertNext
    // and ends the run in Execute.
    TGrabPipeline pipeline(FJob.Connection.BaseURL(), FJob.Connection.ServerTimeZone, FJob.Http, FJob.Kind, std::move(asks), FStopRequested,
                           TAfterFailure::Stop);
    // A long reply goes to the file as it is converted, never held whole.
    FDMSEpgToXmltv->SetOutputTaker([this](const QByteArray& utf8) { WriteStoppably(utf8); });
    // The loop runs over Channels rather than on ConvertNext's result, because exactly one ask was
    // built per channel.
    for (const TGrabEntry& entry : FJob.Channels) {
        pipeline.ConvertNext(*FDMSEpgToXmltv);
        WriteStoppably(FDMSEpgToXmltv->Output());
        const QString message = QString::number(EPGRequestChannelNumber(StrToInt64(entry.Key), FJob.Kind)) + u'=' + entry.Value;
        const bool empty = FDMSEpgToXmltv->ProgrammeCount() == 0;
        LOG(empty ? QStringLiteral("EMPTY: ") + message : message);
        FOutcome.ChannelsEmpty += empty ? 1 : 0;
        // A channel counts once, however many of its programmes named another channel.
        FOutcome.ChannelsNamedOtherwise += FDMSEpgToXmltv->ForeignProgrammeCount() > 0 ? 1 : 0;
        // The count goes up before the signal, so the first emission is (1, total).
        emit ChannelsDone(++FOutcome.ChannelsDone, total);
        CheckStopRequested();
    }
    // The tail is written only after the last channel, so an aborted run never closes the
    // document.
    FFileWriter->WriteAsUTF8String(XmltvDocumentTail);
    if (FOutcome.ChannelsNamedOtherwise > 0)
        LOG(QStringLiteral("WARNING: ") + ChannelsNamedOtherwiseText(FOutcome.ChannelsNamedOtherwise), TLineKind::Warning);
}
