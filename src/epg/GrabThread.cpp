#include "epg/GrabThread.h"

#include "base/Exceptions.h"
#include "base/IntegerText.h"
#include "channels/GrabFile.h"
#include "epg/DMSEpgReaders.h"
#include "epg/FileWriter.h"
#include "epg/Genres.h"
#include "epg/ProgressSink.h"
#include "epg/XmltvText.h"
#include "server/EpgRequest.h"
#include "server/HttpGet.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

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

TGrabThread::TGrabThread(std::unique_ptr<TProgressSink> sink)
    : FOwnedGrabIni(std::make_unique<TMemIniFile>(GrabFileName, TIniEncoding::UTF8)),
      FGrabIni(FOwnedGrabIni.get()),
      FFileName(DestFileName),
      FDMSGetEPG(CommandLineEPGType),
      FEnglishGenres(GenreFileName()),
      FDMSEpgToXmltv(std::make_unique<TDMSEpgToXmltv>(FEnglishGenres)),
      FSink(std::move(sink))
{
}

TGrabThread::TGrabThread(const TMemIniFile& GrabChannels, const QString& DestFile, TDMSGetEPG DMSGetEPG,
                         std::unique_ptr<TProgressSink> sink)
    : FGrabIni(&GrabChannels),
      FFileName(DestFile),
      FDMSGetEPG(DMSGetEPG),
      FEnglishGenres(GenreFileName()),
      FDMSEpgToXmltv(std::make_unique<TDMSEpgToXmltv>(FEnglishGenres)),
      FSink(std::move(sink))
{
}

TGrabThread::~TGrabThread()
{
    RequestStop();
    FSink->Release();
    wait();
}

void TGrabThread::RequestStop() { FStopRequested = true; }

void TGrabThread::run()
{
    Execute();
    emit GrabFinished(FSucceeded);
}

QString TGrabThread::TemporaryFileName() const { return FFileName + QStringLiteral(".writing"); }

void TGrabThread::LOG(const QString& s)
{
    FSink->Add(ProgressLineText(QDateTime::currentDateTime(), s));
}

void TGrabThread::CheckStopRequested() const
{
    if (FStopRequested)
        throw EAbort(QStringLiteral("Aborted by user"));
}

void TGrabThread::Execute()
{
    const QString temporaryName = TemporaryFileName();
    try {
        if (ReportMemoryLeaksOnShutdown)
            LOG(QStringLiteral("ReportMemoryLeaksOnShutdown=1"));
        LOG(QStringLiteral("Tvlistor ") + ProgramVersion);
        FFileWriter = std::make_unique<TFileWriter>(temporaryName);
        LOG(temporaryName + QStringLiteral(" created"));
        LOG(QStringLiteral("Writing <channel> Section"));
        WriteChannelSection();
        LOG(QStringLiteral("GRAB LOG:"));
        LOG(QStringLiteral("EPG type: ") + EPGTypeNames[FDMSGetEPG]);
        WriteProgrammes();
        ReplaceDestination();
        FFileWriter.reset();
        FSucceeded = true;
        LOG(QStringLiteral("Success!"));
    } catch (const std::exception& e) {
        // Only a temporary file this run created and still holds is ours to delete; one that
        // another grab is writing stays.
        if (FFileWriter) {
            if (QFile::remove(temporaryName))
                LOG(temporaryName + QStringLiteral(" deleted"));
            FFileWriter.reset();
        }
        if (dynamic_cast<const EAbort*>(&e))
            LOG(ExceptionMessage(e));
        else
            LOG(ErrorLine(e));
    }
}

// The complete document replaces the destination in one step while this run still holds the
// temporary file's lock, so no reader ever sees a missing or half-written destination.
void TGrabThread::ReplaceDestination()
{
    const QString temporaryName = TemporaryFileName();
    FFileWriter->Sync();
    const bool replacing = QFile::exists(FFileName);
    if (::rename(QFile::encodeName(temporaryName).constData(), QFile::encodeName(FFileName).constData()) != 0)
        throw EInOutError(QStringLiteral("Cannot rename \"%1\" to \"%2\". %3")
                              .arg(temporaryName, FFileName, SystemErrorText(errno)));
    if (replacing)
        LOG(FFileName + QStringLiteral(" deleted"));
    LOG(temporaryName + QStringLiteral(" renamed to ") + FFileName);
}

void TGrabThread::WriteChannelSection()
{
    FFileWriter->WriteUTF8BOM();
    const QList<TGrabEntry> entries = GrabEntries(*FGrabIni);
    QString lines = XmltvDocumentHead();
    for (const TGrabEntry& entry : entries) {
        lines += XmltvChannelElement(entry.Key, entry.Value);
        CheckStopRequested();
    }
    FFileWriter->WriteAsUTF8String(lines);
}

void TGrabThread::WriteProgrammes()
{
    const QList<TGrabEntry> entries = GrabEntries(*FGrabIni);
    const QLocale locale = QLocale::system();
    const QString baseURL = BaseURL();
    int done = 0;
    for (const TGrabEntry& entry : entries) {
        FDMSEpgToXmltv->Clear();
        const std::int64_t channelId = StrToInt64(entry.Key);
        FDMSEpgToXmltv->ParseUTF8String(
            HttpGet(EpgRequestURL(baseURL, channelId, FDMSGetEPG, QDateTime::currentDateTime(), locale), &FStopRequested));
        FFileWriter->WriteUTF8(FDMSEpgToXmltv->Output());
        const QString message = QString::number(EPGRequestChannelNumber(channelId, FDMSGetEPG)) + u'=' + entry.Value;
        LOG(FDMSEpgToXmltv->Output().isEmpty() ? QStringLiteral("EMPTY: ") + message : message);
        emit ChannelsDone(++done, static_cast<int>(entries.size()));
        CheckStopRequested();
    }
    FFileWriter->WriteAsUTF8String(XmltvDocumentTail);
}
