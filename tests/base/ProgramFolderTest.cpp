#include "base/ProgramFolder.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

TEST(ProgramFolder, NamesInTheProgramFolderAreShownBare)
{
    const QString folder = ProgramFolder();
    EXPECT_EQ(folder, QCoreApplication::applicationDirPath() + "/");
    EXPECT_EQ(StripProgramFolder(folder + "a.grab"), "a.grab");
    EXPECT_EQ(StripProgramFolder("/elsewhere/a.grab"), "/elsewhere/a.grab");
    EXPECT_EQ(StripProgramFolder(folder + "sub/a.grab"), folder + "sub/a.grab");
    EXPECT_EQ(StripProgramFolder("a.grab"), "a.grab");
}

} // namespace
