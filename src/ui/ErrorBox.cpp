#include "ui/ErrorBox.h"

#include "base/Exceptions.h"
#include "server/ConnectionHint.h"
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

QString CommandErrorText(const std::exception& e)
{
    const QString message = InnermostMessage(e);
    const QString hint = ConnectionHint(message);
    return hint.isEmpty() ? ErrorBoxText(message) : ErrorBoxText(message) + u'\n' + hint;
}

void ShowCommandError(const std::exception& e) { Prompts().ShowError(CommandErrorText(e)); }
