#include "base/Exceptions.h"

#include <gtest/gtest.h>

#include <new>

namespace {

TEST(Exceptions, ErrorLineNamesTheClassAndMessage)
{
    EXPECT_EQ(ErrorLine(Exception("x")), "ERROR: MESSAGE:  Exception:x");
    EXPECT_EQ(ErrorLine(EConvertError("bad")), "ERROR: MESSAGE:  EConvertError:bad");
    EXPECT_EQ(ErrorLine(std::bad_alloc()), "ERROR: MESSAGE:  EOutOfMemory:std::bad_alloc");
}

} // namespace
