#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// A numeric character reference whose digits are no integer.
class EXmlConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Replaces entity and character references in UTF-8 text by the characters they stand for; what
// cannot be decoded stays as written. Raises EXmlConvertError for "&#12a;" and the like, leaving
// out in an unspecified state.
void DecodeXmlEntities(std::string_view text, std::string& out);
std::string DecodeXmlEntities(std::string_view text);

// Text that can stand in XML content and in quoted attribute values.
std::string EncodeXmlEntities(std::string_view text);
