/*
 * Adapts a byte-level reference decoder and escaper to QString by passing UTF-8 bytes through and
 * rebuilding a QString, rethrowing decode failures as EConvertError.
 */
#include "xmlreader/XmlEntities.h"

#include "base/Exceptions.h"
#include "xml/EntityReferences.h"

#include <string_view>

namespace {

std::string_view View(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

} // namespace

QString DecodeXmlEntities(const QString& text)
{
    // Without '&' no reference can occur, so the text comes back untouched.
    if (!text.contains(u'&'))
        return text;
    // Named so the bytes outlive the view passed below.
    const QByteArray utf8 = text.toUtf8();
    try {
        return QString::fromStdString(DecodeReferences(View(utf8)));
    } catch (const EXmlConvertError& e) {
        throw EConvertError(QString::fromUtf8(e.what()));
    }
}

QString EncodeXmlEntities(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return QString::fromStdString(EscapeXmlText(View(utf8)));
}
