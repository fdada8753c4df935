#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// A numeric character reference whose digits are no integer.
class EXmlConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Entity references on UTF-8 bytes, for the parser and the converter; the readers' QString forms
// are DecodeXmlEntities and EncodeXmlEntities (xmlreader/XmlEntities.h).

// Replaces entity and character references in UTF-8 text by the characters they stand for; what
// cannot be decoded, and a reference to a character XML forbids ("&#1;"), stays as written. A surrogate, which UTF-8 cannot hold, decodes together with
// the low surrogate whose reference follows directly, or alone to U+FFFD. Raises EXmlConvertError
// for "&#12a;" and the like, leaving out in an unspecified state.
void DecodeReferences(std::string_view text, std::string& out);
std::string DecodeReferences(std::string_view text);
// The same, appending to out.
void AppendDecodedReferences(std::string_view text, std::string& out);

// Text that can stand in XML content and in quoted attribute values, whatever bytes it holds:
// markup characters, tabs and line breaks become references, other characters XML forbids are
// dropped, ill-formed UTF-8 becomes U+FFFD. Linear in the length of the text.
std::string EscapeXmlText(std::string_view text);

// Text as a server wrote it between tags or in an attribute value, references included, made fit to
// stand in the content or a double-quoted attribute value of a document that declares no entities:
// the references XML predefines and character references to characters XML allows keep their
// form; other references that decode become their characters; an "&" that starts no such
// reference, "<", a ">" after "]]" and, in attribute values, the double quote are escaped;
// characters XML forbids, written or referenced, are dropped. Expects well-formed UTF-8. Linear in
// the length of the text, whatever it holds.
void AppendWellFormedXml(std::string_view text, std::string& out, bool attributeValue);

// An offset at or after least, or text.size(), where text may be cut in two: AppendWellFormedXml
// of the two parts, one after the other and with out emptied between them, writes what it writes
// for the whole. Long texts are made well-formed a piece at a time this way.
std::size_t WellFormedXmlCut(std::string_view text, std::size_t least);

// The start of UTF-8 text cut to at most limit bytes, before a character, never inside one.
std::string_view Utf8Start(std::string_view text, std::size_t limit);
