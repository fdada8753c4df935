#include "server/ConnectionHint.h"

#include "base/Globals.h"
#include "base/Settings.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

TEST(ConnectionHintTest, NamesTheAddressTriedAndWhatToCheck)
{
    const auto saved = std::make_tuple(UserName, Password, IP, Port);
    UserName = QStringLiteral("tv user");
    Password = QStringLiteral("s3cr3t:word");
    IP = QStringLiteral("192.168.1.20");
    Port = QStringLiteral("8089");
    const QString settings = SettingsFileName();
    const QString at = QStringLiteral("the media server at http://tv%20user@192.168.1.20:8089/");
    const struct {
        QString message;
        QString hint;
    } cases[] = {
        {"Get Error: HttpQueryInfo failed. GetLastError = 7",
         "No reply from " + at + " (Couldn't connect to server): check that the server is running and that IP and Port in "
             + settings + " name it."},
        {"Get Error: HttpQueryInfo failed. GetLastError = 6",
         "No reply from " + at + " (Couldn't resolve host name): check that the server is running and that IP and Port in "
             + settings + " name it."},
        {"Get Error: 401 failed. GetLastError = 0",
         "The m" + at.mid(5) + " refused the user name and password (401): check UserName and Password in " + settings + "."},
        {"Get Error: 404 failed. GetLastError = 0",
         "The m" + at.mid(5) + " answered with status 404: check that IP and Port in " + settings + " name the server's web interface."},
        {"Get Error: InternetReadFile failed. GetLastError = 56",
         "The reply of " + at + " broke off (Failure when receiving data from the peer): check the server and the network to it."},
        {"Get Error: the reply is larger than 512 MB (TVLISTOR_HTTP_MAX_REPLY_MB)",
         "The reply of " + at + " could not be read whole: check the server and the network to it."},
        // Not about reaching the server, or only quoting such a text.
        {"XML Error:The document is not wellformed!", {}},
        {"Cannot create file \"x\". Get Error: 401 failed. GetLastError = 0", {}},
        {"Aborted by user", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const QString hint = ConnectionHint(c.message);
        EXPECT_EQ(hint.toStdString(), c.hint.toStdString());
        EXPECT_FALSE(hint.contains(QStringLiteral("s3cr3t")));
    }
    std::tie(UserName, Password, IP, Port) = saved;
}

} // namespace
