#include "support/PlayerSim.h"

#include "support/ChildProcess.h"

#include <stdexcept>

namespace {

// Only a bound for a player that broke; a line that comes arrives at once.
constexpr int LineTimeoutMs = 10000;

} // namespace

QString TPlayerSim::Executable() { return QStringLiteral(TVLISTOR_PLAYER_SIM_PATH); }

TPlayerSim::TPlayerSim(const QStringList& arguments)
{
    // Sanitizer reports of the player reach the test's output instead of vanishing.
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start(Executable(), arguments);
    const QByteArray firstLine = ReadLine(FProcess, LineTimeoutMs);
    if (!firstLine.startsWith("owning ")) {
        FProcess.kill();
        FProcess.waitForFinished();
        throw std::runtime_error("player-sim did not start: " + firstLine.toStdString() + " "
                                 + FProcess.errorString().toStdString());
    }
    FBusName = QString::fromUtf8(firstLine.mid(int(sizeof "owning ") - 1));
}

TPlayerSim::~TPlayerSim() { Stop(); }

QByteArray TPlayerSim::NextLine() { return ReadLine(FProcess, LineTimeoutMs); }

void TPlayerSim::Stop()
{
    if (FStopped)
        return;
    FStopped = true;
    StopChild(FProcess, "player-sim");
}
