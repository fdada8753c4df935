#pragma once

// The window face, started without arguments: one instance at a time (a second one ends at once
// with 0), the main window until the user closes it, the settings written at the end.
int RunInteractive(int& argc, char** argv);

// The same inside an application object that already exists: reads the settings and the genre
// file (an unreadable one is shown and ends the run with the settings unwritten), shows the main
// window and starts it, runs the event loop and writes the settings. SIGTERM, SIGINT and SIGHUP
// close the windows as the user would, except that unsaved ticks are not asked about.
int RunWindows();
