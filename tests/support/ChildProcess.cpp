/*
 * Implements the helpers the tests use to drive child processes: reading one line of output,
 * stopping a process with SIGTERM and then SIGKILL while reporting failures to Google Test, and
 * running a program to its end within a time limit.
 */
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

namespace {

constexpr int StopTimeoutMs = 10000;

} // namespace

QByteArray ReadLine(QProcess& process, int timeoutMs)
{
    // Waits until a whole line is buffered, or until a wait sees timeoutMs pass without new
    // output.
    while (!process.canReadLine() && process.waitForReadyRead(timeoutMs)) {
    }
    // chopped(1) removes only the final newline character.
    return process.canReadLine() ? process.readLine().chopped(1) : QByteArray();
}

void StopChild(QProcess& process, const char* name)
{
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        // After 10 s the process is killed and reported; the return keeps the exit-code check from
        // reporting it a second time.
        if (!process.waitForFinished(StopTimeoutMs)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << name << " did not stop on SIGTERM";
            return;
        }
    }
    // Also checks a process that had ended before the call.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        ADD_FAILURE() << name << " ended with exit code " << process.exitCode();
}

int RunToEnd(const QString& program, const QStringList& arguments, const QString& folder, const QString& display)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    if (!display.isEmpty()) {
        // DISPLAY is set on a copy of the system environment, so the test process's own
        // environment stays unchanged.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        process.setProcessEnvironment(environment);
    }
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
