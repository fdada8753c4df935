#pragma once

#include <cstddef>
#include <string_view>

// Why a parse failed. The numbers are those the parser's exceptions have always carried.
enum TRwXMLErrorCode : int {
    // The handler raised an exception of its own; the parser found nothing wrong.
    ecHandler = 0,
    ecUnexpectedEOF = 1,
    ecExpected = 2,
    ecNameStart = 3,
    ecListIndex = 4,
    ecDoctype = 5,
    ecCData = 6,
    ecAttributeValue = 7,
    ecNotClosed = 8,
    ecMultipleRoots = 9,
    ecEndTagWithoutElement = 12,
    ecTooDeep = 13,
};

// Whether the error's message begins with the heading "The document is not wellformed!" and its
// line break, before the details.
constexpr bool HasNotWellformedHeading(TRwXMLErrorCode code)
{
    switch (code) {
    case ecExpected:
    case ecAttributeValue:
    case ecNotClosed:
    case ecMultipleRoots:
    case ecEndTagWithoutElement:
    case ecTooDeep:
        return true;
    default:
        return false;
    }
}

// What ended a parse, as the handler hears of it: the code, the byte offset from the start of the
// document where the parse stopped, and the message.
struct TRwXMLError {
    TRwXMLErrorCode Code = ecHandler;
    std::size_t Offset = 0;
    std::string_view Message;
};
