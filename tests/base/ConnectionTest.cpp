#include "base/Connection.h"

#include <gtest/gtest.h>

namespace {

TEST(Connection, BaseURLEscapesTheUserInformation)
{
    EXPECT_EQ(BuildBaseURL("RERUviv", "", "127.0.0.1", "8089"), "http://RERUviv@127.0.0.1:8089/");
    EXPECT_EQ(BuildBaseURL("", "secret", "dms", "8089"), "http://dms:8089/");
    EXPECT_EQ(BuildBaseURL("", "", "dms", "8089"), "http://dms:8089/");
    EXPECT_EQ(BuildBaseURL("u", "p", "10.0.0.2", "80"), "http://u:p@10.0.0.2:80/");
    EXPECT_EQ(BuildBaseURL("u", "p", "h", ""), "http://u:p@h:/");
    // Reserved characters cannot move the host.
    EXPECT_EQ(BuildBaseURL("me@home", "p@ss:w/rd?#%", "h", "80"), "http://me%40home:p%40ss%3Aw%2Frd%3F%23%25@h:80/");
    EXPECT_EQ(BuildBaseURL("Jürgen", "", "h", "80"), "http://J%C3%BCrgen@h:80/");
    EXPECT_EQ(TConnection().BaseURL(), "http://RERUviv@127.0.0.1:8089/");
    EXPECT_EQ((TConnection{.UserName = "u", .Password = "p@ss", .IP = "dms", .Port = "80", .ServerTimeZone = {}}.BaseURL()), "http://u:p%40ss@dms:80/");
}

} // namespace
