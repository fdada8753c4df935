/*
 * Builds the texts of error boxes and shows them through Prompts. For an exception that wraps
 * another, every text is taken from the innermost one, which WithInnermost finds by unwrapping
 * std::nested_exception layers recursively. A failed server request (EGetError) gets wording built
 * from its Failure.
 */
#include "ui/ErrorBox.h"

#include "base/Exceptions.h"
#include "server/ConnectionHint.h"
#include "server/HttpGet.h"
#include "ui/Prompts.h"

#include <QCoreApplication>
#include <QFileInfo>

QString ErrorBoxText(const QString& message)
{
    // A question ends its sentence too.
    if (!message.isEmpty() && message.back() > u'.' && message.back() != u'?')
        return message + u'.';
    return message;
}

void ShowErrorBox(const QString& message) { Prompts().ShowError(ErrorBoxText(message)); }

namespace {

// What f makes of the innermost error when one wraps another.
template <typename Visit>
QString WithInnermost(const std::exception& e, const Visit& f)
{
    try {
        // It rethrows only when e carries a nested exception; otherwise it returns and f gets e. A
        // nested exception that is not a std::exception lands in catch (...), and e is used.
        std::rethrow_if_nested(e);
    } catch (const std::exception& inner) {
        return WithInnermost(inner, f);
    } catch (...) {
    }
    return f(e);
}

} // namespace

QString InnermostMessage(const std::exception& e)
{
    return WithInnermost(e, [](const std::exception& innermost) { return ExceptionMessage(innermost); });
}

QString CommandErrorText(const std::exception& e, const QString& settingsFile)
{
    return WithInnermost(e, [&settingsFile](const std::exception& innermost) {
        const QString text = ErrorBoxText(ExceptionMessage(innermost));
        // Only a failed request carries a Failure from which a connection hint can be built.
        const auto* getError = dynamic_cast<const EGetError*>(&innermost);
        if (!getError)
            return text;
        // A settings file not written yet is no place to look: the dialog is.
        return text + u'\n'
               + ConnectionHint(getError->Failure(), QFileInfo::exists(settingsFile) ? settingsFile
                                                                                     : QCoreApplication::translate("TfrmMain", "Options > Settings"));
    });
}

void ShowCommandError(const std::exception& e, const QString& settingsFile)
{
    Prompts().ShowError(CommandErrorText(e, settingsFile));
}

QString ShortErrorText(const std::exception& e)
{
    return WithInnermost(e, [](const std::exception& innermost) {
        const auto* getError = dynamic_cast<const EGetError*>(&innermost);
        return getError ? ShortFailureReason(getError->Failure()) : ExceptionMessage(innermost);
    });
}
