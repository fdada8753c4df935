#include "server/ConnectionHint.h"

#include "server/HttpGet.h"

#include <gtest/gtest.h>

namespace {

TEST(ConnectionHintTest, NamesTheAddressTriedAndWhatToCheck)
{
    const QString settings = QStringLiteral("/opt/tvlistor/tvlistor.ini");
    const QString address = QStringLiteral("http://tv%20user@192.168.1.20:8089/");
    const QString at = QStringLiteral("the media server at ") + address;
    const struct {
        TGetFailure failure;
        QString hint;
    } cases[] = {
        {{TGetStep::Reply, 7, 0, address},
         "No reply from " + at + " (Couldn't connect to server): check that the server is running and that IP and Port in "
             + settings + " name it."},
        {{TGetStep::Reply, 6, 0, address},
         "No reply from " + at + " (Couldn't resolve host name): check that the server is running and that IP and Port in "
             + settings + " name it."},
        {{TGetStep::Status, 0, 401, address},
         "The m" + at.mid(5) + " refused the user name and password (401): check UserName and Password in " + settings + "."},
        // Behind a redirect the server that refused is the one named.
        {{TGetStep::Status, 0, 401, QStringLiteral("http://127.0.0.1:9000/")},
         "The media server at http://127.0.0.1:9000/ refused the user name and password (401): check UserName and Password in "
             + settings + "."},
        {{TGetStep::Status, 0, 404, address},
         "The m" + at.mid(5) + " answered with status 404: check that IP and Port in " + settings + " name the server's web interface."},
        // The server answered, so "no reply" would be untrue.
        {{TGetStep::Protocol, 1, 0, address},
         "The m" + at.mid(5) + " answered, but not with a valid HTTP reply: check that IP and Port in "
             + settings + " name the server's web interface."},
        {{TGetStep::Read, 56, 0, address},
         "The reply of " + at + " broke off (Failure when receiving data from the peer): check the server and the network to it."},
        {{TGetStep::SizeLimit, 23, 0, address},
         "The reply of " + at + " could not be read whole: check the server and the network to it."},
        {{TGetStep::TimeLimit, 28, 0, address},
         "The reply of " + at + " could not be read whole: check the server and the network to it."},
        {{TGetStep::Open, 2, 0, address},
         "The reply of " + at + " could not be read whole: check the server and the network to it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hint.toStdString());
        EXPECT_EQ(ConnectionHint(c.failure, settings).toStdString(), c.hint.toStdString());
    }
}

} // namespace
