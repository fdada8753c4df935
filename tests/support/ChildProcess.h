#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Helpers for the stand-in programs the tests start as real processes.

// The next line the process writes on standard output, without its line end; empty when none
// comes within timeoutMs of quiet.
QByteArray ReadLine(QProcess& process, int timeoutMs);

// Stops the process with SIGTERM, if it still runs, and waits for it; a process that does not stop,
// or has ended with anything but exit code 0, is a test failure naming it.
void StopChild(QProcess& process, const char* name);

// Runs a program to its end, in folder and on display when given, its output passed through; its
// exit code, or -1 when it crashed or did not end within a minute (it is killed then).
int RunToEnd(const QString& program, const QStringList& arguments, const QString& folder = {}, const QString& display = {});
