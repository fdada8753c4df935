#include "support/ChildProcess.h"

#include <gtest/gtest.h>

namespace {

constexpr int StopTimeoutMs = 10000;

} // namespace

QByteArray ReadLine(QProcess& process, int timeoutMs)
{
    while (!process.canReadLine() && process.waitForReadyRead(timeoutMs)) {
    }
    return process.canReadLine() ? process.readLine().chopped(1) : QByteArray();
}

void StopChild(QProcess& process, const char* name)
{
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(StopTimeoutMs)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << name << " did not stop on SIGTERM";
            return;
        }
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        ADD_FAILURE() << name << " ended with exit code " << process.exitCode();
}
