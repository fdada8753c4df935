#pragma once

#include <QString>

// Entity and character references replaced by their characters; raises EConvertError
// "''12a'' is not a valid integer value" for a numeric reference that holds no integer.
QString DecodeXmlEntities(const QString& text);

// Text that can stand in XML content and in quoted attribute values.
QString EncodeXmlEntities(const QString& text);
