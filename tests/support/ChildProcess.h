#pragma once

#include <QByteArray>
#include <QProcess>

// Helpers for the stand-in programs the tests start as real processes.

// The next line the process writes on standard output, without its line end; empty when none
// comes within timeoutMs of quiet.
QByteArray ReadLine(QProcess& process, int timeoutMs);

// Stops the process with SIGTERM, if it still runs, and waits for it; a process that does not stop,
// or has ended with anything but exit code 0, is a test failure naming it.
void StopChild(QProcess& process, const char* name);
