/*
 * Turns failures into the program's exception classes and back into text. The raise helpers throw
 * named classes with fixed messages. ErrorLine takes its two halves from ExceptionClassName and
 * ExceptionMessage, which read the program's own Exception through ClassName and Message and any
 * other exception through what().
 */
#include "base/Exceptions.h"

#include <cstring>
#include <new>

// The UTF-8 copy lives as long as the exception, so the pointer what() returns stays valid.
Exception::Exception(const QString& message) : FMessage(message), FWhat(message.toUtf8()) {}

Exception::~Exception() = default;

QString SystemErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

void RaiseCreateError(const QString& fileName, const QString& reason)
{
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason));
}

void RaiseAborted() { throw EAbort(QStringLiteral("Aborted by user")); }

QString InvalidIntegerMessage(const QString& text)
{
    return QStringLiteral("''%1'' is not a valid integer value").arg(text);
}

QString ExceptionClassName(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->ClassName();
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return QStringLiteral("EOutOfMemory");
    return QStringLiteral("Exception");
}

QString ExceptionMessage(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

QString ErrorLine(const std::exception& e)
{
    return QStringLiteral("ERROR: MESSAGE:  ") + ExceptionClassName(e) + u':' + ExceptionMessage(e);
}
