#include "ui/ErrorBox.h"

#include "base/Exceptions.h"
#include "ui/Prompts.h"

QString ErrorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void ShowErrorBox(const QString& message) { Prompts().ShowError(ErrorBoxText(message)); }

QString InnermostMessage(const std::exception& e)
{
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception& inner) {
        return InnermostMessage(inner);
    } catch (...) {
    }
    return ExceptionMessage(e);
}
