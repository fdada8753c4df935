#pragma once

#include <QString>

// Where the program finds its own files. A portable program folder (the build folder, a folder
// copied whole) keeps everything beside the executable. An installed program (its data folder
// stands beside its binary folder, as /usr/bin and /usr/share/tvlistor do) or one whose folder
// its user cannot write reads its data from the installed data folder and keeps the user's
// settings in the user's configuration folder; the unattended faces also fall back on the
// system-wide settings file that the service uses.

// The places one run works with, resolved once at its start and passed down to whatever needs one;
// a test builds its own.
struct TProgramPlaces {
    // The settings file this run reads (and the window writes).
    QString SettingsFile;
    // The executable's folder, ending in "/".
    QString ProgramFolder;
    // The installed data folder, ending in "/".
    QString DataFolder;
    // An installed layout (a data folder beside the binary folder), as opposed to a portable folder.
    bool Installed = false;

    // A file named on the command line: a name with a folder as given; a bare name in the current
    // folder when installed, as for any other command, else in the portable program folder.
    QString NamedFile(const QString& name) const;
    // A data file of the program (genre file, help page): beside the executable when it is there,
    // else in the data folder; when neither holds it, the name beside the executable.
    QString DataFile(const QString& name) const;
};

// What decides the settings file beyond the machine: --settings FILE (that file and no other, in
// any face; empty for none), and whether the face may fall back on the system-wide settings file
// the service uses (the faces nobody watches: a grab, --list-channels; never the window).
struct TPlacesRequest {
    QString SettingsOverride;
    bool SystemSettingsAllowed = false;
};

// The places of this run on this machine. Needs no application object.
TProgramPlaces ResolveProgramPlaces(const TPlacesRequest& request);

// The facts the choice of the settings file rests on, gathered apart so that the choice itself can
// be tested for every combination.
struct TSettingsPlaces {
    QString Override;
    QString BesideExecutable;
    bool BesideExists = false;
    // Writable by this user and not an installed layout.
    bool PortableFolder = false;
    QString UserFile;
    bool UserFileExists = false;
    QString SystemFile;
    bool SystemFileExists = false;
    bool SystemFileAllowed = false;
};

// What this machine holds now, for this run.
TSettingsPlaces CurrentSettingsPlaces(const TPlacesRequest& request);

// The override; else the file beside the executable when it is there or the folder is portable;
// else the user's file, or, where allowed and no user's file exists, the system's file when that
// exists.
QString ChooseSettingsFile(const TSettingsPlaces& places);

// The user's settings file: $XDG_CONFIG_HOME (an absolute path; else ~/.config)/tvlistor/tvlistor.ini.
QString UserSettingsFileName();

// Creates the missing folders above a settings file about to be written, each readable by its
// owner alone; a folder that cannot be made is left to the write to report.
void CreateSettingsFolders(const QString& fileName);

// A warning for a settings file that holds a password and that group or others can read; empty
// when there is nothing to warn about.
QString ExposedPasswordWarning(const QString& fileName, const QString& password);

// The user guide the window opens on F1, "Tvlistor.html", one of the run's data files.
QString HelpFileName(const TProgramPlaces& places);

// The window module's file: in the program's module folder of an installed layout, else beside the
// executable.
QString WindowModuleFileName(const TProgramPlaces& places);
