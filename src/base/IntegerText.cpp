/*
 * Reads integer texts in two steps. ParseInteger takes off a sign and, where hexadecimal is
 * allowed, a prefix, then works out the largest magnitude the type allows. ParseMagnitude reads
 * the digits with an overflow check against that limit, and the magnitude is negated in unsigned
 * arithmetic and cast to the signed type. The StrTo pair turns a failed reading into
 * EConvertError.
 */
#include "base/IntegerText.h"

#include "base/Exceptions.h"

#include <limits>
#include <type_traits>

namespace {

// Fails on an empty text, on any character that is not a digit of the base (a sign included) and
// on a value above limit.
std::optional<std::uint64_t> ParseMagnitude(QStringView digits, int base, std::uint64_t limit)
{
    if (digits.isEmpty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (QChar c : digits) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (base == 16 && u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else if (base == 16 && u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        else
            return std::nullopt;
        // Checked before multiplying so nothing wraps: for int32 decimal, 214748364 followed by 8
        // gives (2147483647 - 8) / 10 = 214748363, below the value, so it fails, while a 7 fits
        // exactly.
        if (value > (limit - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(base))
            return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    return value;
}

enum class TIntegerForms { DecimalOrHex, DecimalOnly };

template <typename Int>
std::optional<Int> ParseInteger(QStringView text, TIntegerForms forms)
{
    using UInt = std::make_unsigned_t<Int>;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    int base = 10;
    if (forms == TIntegerForms::DecimalOrHex) {
        if (text.startsWith(u'$') || text.startsWith(u'x') || text.startsWith(u'X')) {
            base = 16;
            text = text.mid(1);
        } else if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
            base = 16;
            text = text.mid(2);
        }
    }
    // Decimal texts must fit the signed range; hexadecimal ones may fill every bit.
    const std::uint64_t maxPositive = static_cast<std::uint64_t>(std::numeric_limits<Int>::max());
    // A minus allows one more: "-2147483648" reads as magnitude 2^31, which the unsigned negation
    // below turns into the smallest int32.
    const std::uint64_t limit = base == 16 ? static_cast<std::uint64_t>(static_cast<UInt>(~UInt{0}))
                                           : (negative ? maxPositive + 1 : maxPositive);
    const auto magnitude = ParseMagnitude(text, base, limit);
    if (!magnitude)
        return std::nullopt;
    const UInt bits = static_cast<UInt>(*magnitude);
    return static_cast<Int>(negative ? static_cast<UInt>(UInt{0} - bits) : bits);
}

} // namespace

std::optional<std::int64_t> ParseInt64(QStringView text)
{
    return ParseInteger<std::int64_t>(text, TIntegerForms::DecimalOrHex);
}

std::optional<std::int32_t> ParseInt32(QStringView text)
{
    return ParseInteger<std::int32_t>(text, TIntegerForms::DecimalOrHex);
}

std::optional<std::uint64_t> ParseUInt64(QStringView text)
{
    if (const auto value = ParseInt64(text))
        return static_cast<std::uint64_t>(*value);
    // Reached only when the signed reading fails: plain decimal digits up to 2^64 - 1 with no
    // sign, since ParseMagnitude refuses one.
    return ParseMagnitude(text, 10, std::numeric_limits<std::uint64_t>::max());
}

std::optional<std::int32_t> ParseDecimalInt32(QStringView text)
{
    return ParseInteger<std::int32_t>(text, TIntegerForms::DecimalOnly);
}

std::int64_t StrToInt64(const QString& text)
{
    if (const auto value = ParseInt64(text))
        return *value;
    throw EConvertError(InvalidIntegerMessage(text));
}

std::int32_t StrToInt(const QString& text)
{
    if (const auto value = ParseInt32(text))
        return *value;
    throw EConvertError(InvalidIntegerMessage(text));
}
