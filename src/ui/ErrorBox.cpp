#include "ui/ErrorBox.h"

#include "base/Exceptions.h"
#include "base/Settings.h"
#include "server/ConnectionHint.h"
#include "server/HttpGet.h"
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
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception& inner) {
        return CommandErrorText(inner);
    } catch (...) {
    }
    const QString text = ErrorBoxText(ExceptionMessage(e));
    const auto* getError = dynamic_cast<const EGetError*>(&e);
    return getError ? text + u'\n' + ConnectionHint(getError->Failure(), SettingsFileName()) : text;
}

void ShowCommandError(const std::exception& e) { Prompts().ShowError(CommandErrorText(e)); }
