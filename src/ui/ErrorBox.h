#pragma once

#include <QString>

#include <exception>
#include <utility>

// The text of the application's error box: the message with "." added unless it already ends in
// "." or "?" or a character that sorts before "." (blank, "!", ")" ...).
QString ErrorBoxText(const QString& message);

// The error box: title "Tvlistor", error symbol, OK. Also where the window face's start-up shows an
// error of the settings file.
void ShowErrorBox(const QString& message);

// The message of the innermost error when one wraps another.
QString InnermostMessage(const std::exception& e);

// The error box of a command that failed: the innermost message as ErrorBoxText gives it, and for
// an error in reaching the media server a second line with the plain sentence the unattended face
// prints (the address tried and what to check in the settings file named, or in the Options dialog
// while that file does not exist yet).
QString CommandErrorText(const std::exception& e, const QString& settingsFile);
void ShowCommandError(const std::exception& e, const QString& settingsFile);
// The innermost error in a few words, for the line above the preview pane: a failed request's
// reason from its facts, any other error's message.
QString ShortErrorText(const std::exception& e);

// Runs one command of a window; an error that leaves it ends the command and is shown in the error
// box, since nothing may be thrown back into the event loop.
template <typename Command>
void RunCommand(const QString& settingsFile, Command&& command)
{
    try {
        std::forward<Command>(command)();
    } catch (const std::exception& e) {
        ShowCommandError(e, settingsFile);
    }
}
