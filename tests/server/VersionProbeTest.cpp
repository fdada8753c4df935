/*
 * Checks ServerVersionProbe, TestConnection and the TGetVersion reader. The first test serves each
 * reply as version.xml from a temporary data folder and requires the probe's yes or no and the
 * connection test's text to agree. The second covers missing or wrong credentials and a server
 * that has gone away. The last gives a document straight to the reader.
 */
#include "server/VersionProbe.h"

#include "base/Exceptions.h"
#include "server/HttpGet.h"
#include "support/SimServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// TestConnection's text on success, or the message of any Exception it throws, so both outcomes
// compare as strings.
QString ConnectionTestResult(const QString& baseUrl)
{
    try {
        return TestConnection(baseUrl, {});
    } catch (const Exception& e) {
        return e.Message();
    }
}

} // namespace

TEST_F(TempDirTest, VersionProbeAndConnectionTestAgreeOnEveryReply)
{
    const struct {
        QByteArray Reply;
        bool Probe;
        QString Shown;
    } cases[] = {
        {"<version iver=\"1\">1.2.3</version>", true, QStringLiteral("Succes!\r\n1.2.3")},
        {"<version>1.2.3</version>", false, QStringLiteral("XML Error:'''' is not a valid integer value")},
        {"<version iver=\"1.2\">1.2.3</version>", false, QStringLiteral("XML Error:''1.2'' is not a valid integer value")},
        {"<other/>", true, QStringLiteral("Succes!\r\n")},
        {"", false, {}},
        {"<version iver=\"1\">1.2.3</versio", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Reply.constData());
        // A new server for each case, started after the file is written, so it serves this reply.
        WriteBytes(Path(QStringLiteral("version.xml")), c.Reply);
        TSimServer server({"--data", Path(QString())});
        // Probe false is expected for a missing or non-integer iver, an empty reply and a cut-off
        // document; a document without a version element still counts.
        EXPECT_EQ(ServerVersionProbe(server.Connection(), {}), c.Probe);
        const QString shown = ConnectionTestResult(server.BaseURL());
        // Cases without an exact text, such as the empty reply, only require the text not to claim
        // success.
        if (!c.Shown.isEmpty())
            EXPECT_EQ(shown, c.Shown);
        else
            EXPECT_FALSE(shown.startsWith(QStringLiteral("Succes!"))) << qPrintable(shown);
    }
}

TEST(VersionProbe, FailsWhenTheServerIsDownOrRefusesTheCredentials)
{
    // The port is kept so that the calls after the block reach a port where the server no longer
    // listens.
    int port = 0;
    {
        TSimServer server({"--user", "tvuser", "--password", "geheim"});
        port = server.Port();
        // A probe without credentials fails just as one with the wrong password does.
        EXPECT_FALSE(ServerVersionProbe(server.Connection(), {}));
        EXPECT_FALSE(ServerVersionProbe(server.Connection(QStringLiteral("tvuser"), QStringLiteral("falsch")), {}));
        EXPECT_TRUE(ServerVersionProbe(server.Connection(QStringLiteral("tvuser"), QStringLiteral("geheim")), {}));
        EXPECT_EQ(ConnectionTestResult(server.BaseURL(QStringLiteral("tvuser"), QStringLiteral("falsch"))),
                  QStringLiteral("Get Error: 401 failed. GetLastError = 0"));
        EXPECT_EQ(ConnectionTestResult(server.BaseURL(QStringLiteral("tvuser"), QStringLiteral("geheim"))),
                  QStringLiteral("Succes!\r\nDVBViewer Media Server 2.1.6.0"));
    }
    // The server has been destroyed by now, so nothing answers on this port.
    EXPECT_FALSE(ServerVersionProbe({.UserName = {}, .Password = {}, .IP = QStringLiteral("127.0.0.1"), .Port = QString::number(port), .ServerTimeZone = {}}, {}));
    EXPECT_EQ(ConnectionTestResult(QStringLiteral("http://127.0.0.1:%1/").arg(port)),
              QStringLiteral("Get Error: HttpQueryInfo failed. GetLastError = 7"));
}

TEST(TGetVersion, ReadsTheVersionElementAtAnyDepthDecoded)
{
    TGetVersion reader;
    // Set so that &amp; and the numeric character reference are decoded.
    reader.EvaluateEnteties = true;
    reader.ParseUTF8String("<?xml version=\"1.0\"?>\r\n<status><version iver=\"33621504\">Server &amp; Co &#x1F4FA;</version>"
                           "<other iver=\"x\">ignored</other></status>");
    // The iver of the nested version element is read; the iver of other is ignored.
    EXPECT_EQ(reader.intVersion, 33621504u);
    EXPECT_EQ(reader.strVersion, QStringLiteral("Server & Co \U0001F4FA"));
}
