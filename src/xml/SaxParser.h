#pragma once

#include "xml/XmlError.h"

#include <cstddef>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A parser error with the code callers and logs can tell apart.
class ERwException : public std::runtime_error {
public:
    ERwException(const std::string& message, int errorCode) : std::runtime_error(message), FErrorCode(errorCode) {}
    int ErrorCode() const noexcept { return FErrorCode; }

private:
    int FErrorCode;
};

class ERwXMLException : public ERwException {
public:
    using ERwException::ERwException;
};

// Every error the reader finds in a document.
class ERwXMLParseError : public ERwXMLException {
public:
    using ERwXMLException::ERwXMLException;
};

// The input ended where a character was needed.
class ERwTextParserEOF : public std::runtime_error {
public:
    ERwTextParserEOF() : std::runtime_error("Unexpected EOF") {}
};

// A broken precondition of the caller; the message names where it was checked.
class ERwAssertionFailed : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Texts of the parse errors, kept apart so tests and callers can match them.
namespace RwXMLMessages {
inline constexpr std::string_view NotWellformed = "The document is not wellformed!\r\n";
std::string Expected(std::string_view expected, std::string_view found);
std::string NameSpaceColon(std::string_view character);
std::string NotNameStartChar(std::string_view character);
std::string DoctypeExpected(std::string_view found);
std::string CDataExpected(std::string_view found);
std::string MissingAttributeValue();
std::string ElementNotClosed(long long row, long long col);
std::string MultipleRoots();
std::string EndTagWithoutElement();
std::string TooDeep(int maximum);
std::string ListIndexOutOfBounds(long long index);
inline constexpr std::string_view EmptyStream = "It is not possible to parse empty streams!";
} // namespace RwXMLMessages

struct TRwSAXAttribute {
    std::string_view LocalName;
    std::string_view QName;
    std::string_view URI;
    std::string_view Value;
};

// The attributes of one start tag in document order, duplicates kept. Valid during the event only.
class TRwSAXAttributes {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    // Checked access; an index outside 0..Count()-1 raises ERwXMLParseError code 4.
    const TRwSAXAttribute& At(int index) const;
    std::string_view QName(int index) const { return At(index).QName; }
    std::string_view LocalName(int index) const { return At(index).LocalName; }
    std::string_view URI(int index) const { return At(index).URI; }
    std::string_view Value(int index) const { return At(index).Value; }
    std::string_view Type(int index) const;
    // Index of the first match, ASCII letter case ignored, or -1.
    int IndexOfQName(std::string_view qName) const;
    int IndexOf(std::string_view uri, std::string_view localName) const;
    std::span<const TRwSAXAttribute> Items() const { return FItems; }

    // The reader refills one list per tag and keeps its capacity.
    void Clear() { FItems.clear(); }
    void Add(const TRwSAXAttribute& attribute) { FItems.push_back(attribute); }

private:
    std::vector<TRwSAXAttribute> FItems;
};

// Where the parse stands. Figures are worked out when asked for, from the start of the document.
class TRwSAXLocator {
public:
    virtual long long LineNr() const = 0;
    virtual long long ColNr() const = 0;

protected:
    ~TRwSAXLocator() = default;
};

// The receiver of the parser's events; every event it does not override is skipped. Texts are
// UTF-8 views, valid during the event only, except that ignorable whitespace, which never needs
// repair, is always a view into the buffer; entity references in texts stay as written.
class TRwSAXHandler {
public:
    virtual ~TRwSAXHandler() = default;
    virtual void Start() {}
    virtual void Finished() {}
    virtual void StartDocument() {}
    virtual void EndDocument() {}
    virtual void ProcessingInstruction(std::string_view /*target*/, std::string_view /*data*/) {}
    virtual void StartPrefixMapping(std::string_view /*prefix*/, std::string_view /*uri*/) {}
    virtual void EndPrefixMapping(std::string_view /*prefix*/) {}
    virtual void StartElement(std::string_view /*namespaceURI*/, std::string_view /*localName*/,
                              std::string_view /*qName*/, const TRwSAXAttributes& /*attributes*/) {}
    virtual void Characters(std::string_view /*text*/) {}
    virtual void IgnorableWhitespace(std::string_view /*whiteSpace*/) {}
    virtual void EndElement(std::string_view /*namespaceURI*/, std::string_view /*localName*/,
                            std::string_view /*qName*/) {}
    virtual void Comment(std::string_view /*comment*/) {}
    virtual void StartDTD() {}
    virtual void EndDTD() {}
    virtual void StartCDATA() {}
    virtual void EndCDATA() {}
    // Raised once when a parse fails, with the failing exception's code, place and message. If it
    // returns, that exception continues outward; if it throws, its own exception does.
    virtual void FatalError(const TRwSAXLocator& /*locator*/, const TRwXMLError& /*error*/) {}
};

struct TRwSAXWorkspace;

// Event-driven reader of one UTF-8 document in a byte buffer: no tree, no element stack, stops at
// the first error. Keeps its working storage between parses, so reuse allocates nothing.
class TRwSAXParser {
public:
    TRwSAXParser();
    ~TRwSAXParser();
    TRwSAXParser(const TRwSAXParser&) = delete;
    TRwSAXParser& operator=(const TRwSAXParser&) = delete;

    // Parses size bytes at buffer in place; they must stay unchanged until the call returns.
    void ParseBuffer(const char* buffer, std::size_t size, TRwSAXHandler& handler);

    // Whether the last parse failed because the input ran out.
    bool UnexpectedEOF() const { return FUnexpectedEOF; }

    // Deeper nesting fails the parse: no real reply comes near it, and a document of nothing but
    // start tags must not cost its receiver memory per level without end.
    static constexpr int MaxDepth = 1000;
    // Attributes of one start tag beyond this many, namespace declarations included, are read and
    // dropped: no real reply comes near it, and a tag of endless attributes must not cost its
    // receiver memory per attribute.
    static constexpr int MaxAttributes = 1000;

private:
    std::unique_ptr<TRwSAXWorkspace> FWorkspace;
    bool FUnexpectedEOF = false;
};
