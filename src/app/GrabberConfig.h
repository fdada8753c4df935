#pragma once

#include "base/Connection.h"
#include "base/MemIniFile.h"
#include "channels/GrabFile.h"
#include "epg/OwnFiles.h"
#include "server/EpgKind.h"

#include <QList>
#include <QString>

#include <cstdio>
#include <exception>

struct THttpOptions;

// The grabber face's own configuration file: an ini document, UTF-8 with a byte-order mark,
//   [Server]   IP, Port, UserName, Password, EPGType (0 DVB, 1 MHW, 2 Extern)
//   [Channels] the channels to grab as a grab file lists them, "EPGID=Name\Category\Root"
// written readable by its owner only, because it holds the password.
struct TGrabberConfig {
    TConnection Connection;
    TDMSGetEPG Kind = deDVB;
    QList<TGrabEntry> Channels;
};

// Whether the file is a grabber configuration (it has a [Server] section) rather than a grab file;
// false for a file that cannot be read.
bool IsGrabberConfig(const QString& fileName);

// The configuration a document holds; raises EConvertError for an EPG kind out of range.
TGrabberConfig GrabberConfigOf(const TMemIniFile& ini);
// The document the file is written from.
TMemIniFile GrabberConfigDocument(const TGrabberConfig& config);

// Raises EFOpenError for a missing or unreadable file, one that is not a regular file or is larger
// than 16 MB, a file or link that another user owns and a file that group or others may write; EConvertError for an EPG kind out of
// range. Warns on standard error when group or others can read a password in it.
TGrabberConfig ReadGrabberConfig(const QString& fileName);
// The same for a grab file, which names only channels (it has no [Server] section): the server is
// then the one of the settings file, as for the unattended grab, and the EPG kind DVB. Raises
// EFOpenError when the settings file is missing.
TGrabberConfig ReadGrabberConfigOrGrabFile(const QString& fileName, const QString& settingsFile);
// The file whose keys name the server of such a run, for the hints of its errors.
QString ServerFileOf(const QString& fileName, const QString& settingsFile);
// Creates the folder when missing; raises EFCreateError on failure, the old file then stays.
void WriteGrabberConfig(const QString& fileName, const TGrabberConfig& config);

// --configure: asks for each setting on standard error, reads the answers from input one a line
// (an empty answer or the input's end keeps the value shown in brackets), tests the connection,
// asks for each channel, then writes the file. Returns the exit code; a failure is one line on
// standard error and writes nothing.
int ConfigureGrabber(const QString& fileName, std::FILE* input, const THttpOptions& http);

// The one line on standard error that ends a failed grabber run: what was tried and what to check
// when the media server could not be reached, otherwise the error's message.
void ReportGrabberFailure(const std::exception& e, const QString& configFile);
