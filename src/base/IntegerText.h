#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// Integer texts as every file and reply of the program writes them: decimal digits with an optional
// sign, or hexadecimal digits after a "$", "x" or "0x" prefix (x in either case). Hexadecimal texts
// may use all bits of the type, so "$FFFFFFFF" reads as -1 for 32 bits.
std::optional<std::int64_t> ParseInt64(QStringView text);
std::optional<std::int32_t> ParseInt32(QStringView text);
// The same, and decimal texts up to 2^64 - 1 besides: the server's channel ids are unsigned.
std::optional<std::uint64_t> ParseUInt64(QStringView text);
// Decimal digits with an optional sign only: the command line's EPG kind, where "0x2" is no number.
std::optional<std::int32_t> ParseDecimalInt32(QStringView text);

// The same, raising EConvertError "''text'' is not a valid integer value".
std::int64_t StrToInt64(const QString& text);
std::int32_t StrToInt(const QString& text);
