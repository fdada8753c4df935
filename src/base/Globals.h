#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <exception>
#include <optional>

// Process-wide state shared by both faces of the program. Values change only on the user-interface
// thread, except RunLog, which the grab thread alone appends to while it runs.

// Connection settings: never parsed or validated, only joined into URLs.
inline QString UserName = QStringLiteral("RERUviv");
inline QString Password;
inline QString IP = QStringLiteral("127.0.0.1");
inline QString Port = QStringLiteral("8089");

inline const QString ProgramVersion = QStringLiteral("0.1.1.1");

enum TDMSGetEPG : std::uint8_t { deDVB = 0, deMHW = 1, deExtern = 2 };
inline const std::array<QString, 3> EPGTypeNames{QStringLiteral("DVB"), QStringLiteral("MHW"),
                                                 QStringLiteral("Extern")};
// The Source code that selects the EPG kind on the server: the top byte of the request number.
inline constexpr std::array<std::uint8_t, 3> EPGSource{6, 5, 3};

inline bool Unattended = false;
// Once set it stays set: the run ends without a grab and the settings file is not written.
inline bool FatalError = false;
// The unattended run's log; present only in unattended mode.
inline std::optional<QStringList> RunLog;

// Command-line values of an unattended run.
inline QString GrabFileName;
inline QString DestFileName;
inline TDMSGetEPG CommandLineEPGType = deDVB;

// Remembered window geometry (pixels; left/top in screen coordinates, the rest client sizes).
inline int frmMainLeft = 50;
inline int frmMainTop = 50;
inline int frmMainClientHeight = 664;
inline int frmMainClientWidth = 720;
inline int tvChannelsWidth = 300;
inline int frmCheckCategoriesLeft = 200;
inline int frmCheckCategoriesTop = 100;
inline int frmCheckCategoriesClientHeight = 565;
inline int frmCheckCategoriesClientWidth = 417;
inline bool frmCheckCategoriesVisible = false;
inline int frmTaskDialogLeft = 200;
inline int frmTaskDialogTop = 100;
inline int frmTaskDialogClientHeight = 310;
inline int frmTaskDialogClientWidth = 616;

// Read from the settings file and never written back; a grab logs it when set.
inline bool ReportMemoryLeaksOnShutdown = false;

void AddRunLogLine(const QString& line);

// "ERROR: MESSAGE:  " + class name + ":" + message.
QString ErrorLine(const std::exception& e);
// Unattended: a run-log line. Interactive: the error box the window layer installed.
void ReportError(const std::exception& e);
using ErrorBoxFunction = void (*)(const QString& text);
// Returns the one it replaces.
ErrorBoxFunction SetErrorBox(ErrorBoxFunction showError);

// "http://user:password@host:port/"; user name and password percent-encoded.
QString BuildBaseURL(const QString& user, const QString& password, const QString& host, const QString& port);
QString BaseURL();

// The channel number of an EPG request: the channel's EPG id with its top (Source) byte replaced.
std::int64_t EPGRequestChannelNumber(std::int64_t epgChannelId, TDMSGetEPG kind);

// The executable's folder, ending in "/".
QString ProgramFolder();
QString ExpandToProgramFolder(const QString& fileName);
// The user guide the window opens: "Tvlistor.html" in the program folder.
QString HelpFileName();
QString StripProgramFolder(const QString& path);
