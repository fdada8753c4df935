#pragma once

#include "base/Exceptions.h"
#include "xml/XmlError.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A reply the parser could not read: Exception "XML Error:..." as ever, plus why (the parser's code,
// ecHandler when a reader or the decoding failed) and where the parser stopped (byte offset, line
// from 1, column as the parser counts it), for whoever shows, tests or decides more than the message.
class EXmlParseError : public Exception {
public:
    EXmlParseError(const QString& message, TRwXMLErrorCode code, std::size_t offset, long long line, long long column)
        : Exception(message), FCode(code), FOffset(offset), FLine(line), FColumn(column)
    {
    }
    TRwXMLErrorCode Code() const { return FCode; }
    std::size_t Offset() const { return FOffset; }
    long long Line() const { return FLine; }
    long long Column() const { return FColumn; }

private:
    TRwXMLErrorCode FCode;
    std::size_t FOffset;
    long long FLine;
    long long FColumn;
};

// One attribute of the start tag read last, UTF-8, decoded when the reader decodes; valid until the
// next start tag, or the next parse.
struct TXmlAttribute {
    std::string_view Name;
    std::string_view Value;
};

// The attributes of the start tag read last, in document order, duplicates kept.
class TXmlAttributes {
public:
    // The value of the first attribute of that name, letter case ignored; empty when there is none.
    std::string_view Value(std::string_view name) const;
    QString ValueText(std::string_view name) const { return QString::fromUtf8(Value(name)); }
    std::span<const TXmlAttribute> Items() const { return {FItems.data(), FCount}; }

private:
    friend class TCustomXmlReader;
    // During a parse most names and values are views into the reply; the others are copied into
    // FCopies at the same index, and the views too once the parse ends (Own), as the attributes
    // outlive it and the reply need not. A deque, so that growing it moves no copy a view shows.
    void Own();
    struct TCopies {
        std::string Name;
        std::string Value;
    };
    std::vector<TXmlAttribute> FItems;
    std::deque<TCopies> FCopies;
    std::size_t FCount = 0; // FItems beyond FCount are spare, kept for their capacity
};

// Base of every reader of server XML. Turns the parser's events into StartElement/EndElement and
// keeps, per depth, the open elements' names and texts, plus the last start tag's attributes.
// Text stays UTF-8 (views and reused buffers, no allocation per event in steady state); readers
// convert to QString only what they keep. Every parse failure becomes EXmlParseError "XML Error:...".
class TCustomXmlReader {
public:
    TCustomXmlReader();
    virtual ~TCustomXmlReader();
    TCustomXmlReader(const TCustomXmlReader&) = delete;
    TCustomXmlReader& operator=(const TCustomXmlReader&) = delete;

    // Decode entity and character references in texts and attribute values before storing them.
    bool EvaluateEnteties = false;

    // Parses every byte of a server reply (UTF-8). Failures raise EXmlParseError "XML Error:..."; an
    // empty reply raises EAssertionFailed. A stop flag, once set, ends the parse at the next element
    // or text with EAbort "Aborted by user".
    void ParseUTF8String(const QByteArray& s8, const std::atomic<bool>* stop = nullptr);
    void ParseBuffer(const char* buffer, std::size_t size, const std::atomic<bool>* stop = nullptr);

    // " name=\"value\"" for every attribute of Attr, nothing escaped; UTF-8 like every text here.
    std::string QuoteAttr() const;

protected:
    virtual void StartElement(std::string_view NodeName) = 0;
    virtual void EndElement(std::string_view NodeName) = 0;
    // The input has ended without a parse error; FLevel is the depth of the deepest element still
    // open, -1 when every element was closed. An exception here fails the parse like any other.
    virtual void EndDocument() {}

    // Depth of the current element: -1 outside the root, 0 for the root.
    int FLevel = -1;
    // Indexed by depth, as deep as the document goes (no eight-level limit).
    // NodeNames[d]: the element most recently started at depth d; Texts[d]: the last run directly
    // inside it holding a character above U+0020, whole and untrimmed; text and CDATA sections side
    // by side are one run, the CDATA escaped like the text around it unless the reader decodes.
    // A text is valid until the next run at its depth begins, or for the whole parse when
    // IsInReply says it is a view into the reply: most are, so texts cost no copy.
    std::vector<std::string> NodeNames;
    std::vector<std::string_view> Texts;
    TXmlAttributes Attr;

    // Whether a text lies in the reply being parsed, and so stays valid until the parse returns.
    bool IsInReply(std::string_view text) const;
    // Raises EAbort "Aborted by user" when the stop flag of the parse under way is set: for readers
    // whose own work on one event may take long.
    void CheckStop() const;

    // The current element's text as QString.
    QString Text() const
    {
        const std::string_view text = Texts[static_cast<std::size_t>(FLevel)];
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }

private:
    struct TParserBinding;
    std::unique_ptr<TParserBinding> FParser;
};
