#pragma once

// The window face, started without arguments: one instance per user and display (a second one
// brings the first forward, says that it runs and ends with 0), the main window until the user
// closes it, the settings written at the end.
int RunInteractive(int& argc, char** argv);

// The same inside an application object that already exists: reads the settings (an unreadable
// file is shown and ends the run unwritten), shows the main window, runs the event loop and
// writes the settings. SIGTERM and SIGINT close the windows as the user would.
int RunWindows();
