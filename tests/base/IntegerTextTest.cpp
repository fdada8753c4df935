#include "base/Exceptions.h"
#include "base/IntegerText.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(IntegerText, ReadsEveryFormAndRejectsTheRest)
{
    constexpr auto min64 = std::numeric_limits<std::int64_t>::min();
    constexpr auto max64 = std::numeric_limits<std::int64_t>::max();
    const struct {
        const char* text;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"0", 0}, {"+12", 12}, {"-12", -12}, {"$1F", 31}, {"x1f", 31}, {"X1F", 31}, {"0x1F", 31},
        {"0X1f", 31}, {"-$10", -16}, {"9223372036854775807", max64}, {"-9223372036854775808", min64},
        {"$FFFFFFFFFFFFFFFF", -1}, {"9223372036854775808", std::nullopt}, {"$10000000000000000", std::nullopt},
        {"", std::nullopt}, {"-", std::nullopt}, {"$", std::nullopt}, {"0x", std::nullopt}, {" 1", std::nullopt},
        {"1 ", std::nullopt}, {"1a", std::nullopt}, {"0b1", std::nullopt}, {"١", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseInt64(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_EQ(ParseInt32(u"$FFFFFFFF"), -1);
    EXPECT_EQ(ParseInt32(u"2147483648"), std::nullopt);
}

TEST(IntegerText, DecimalOnlyRejectsEveryHexadecimalForm)
{
    const struct {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"2", 2}, {"+2", 2}, {"-1", -1}, {"02", 2}, {"2147483647", 2147483647}, {"2147483648", std::nullopt},
        {"0x2", std::nullopt}, {"$2", std::nullopt}, {"x2", std::nullopt}, {"X2", std::nullopt}, {"", std::nullopt},
        {" 2", std::nullopt}, {"2.0", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDecimalInt32(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(IntegerText, ConversionErrorNamesTheText)
{
    try {
        StrToInt64("12a");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "''12a'' is not a valid integer value");
        EXPECT_EQ(e.ClassName(), "EConvertError");
    }
}

} // namespace
