#pragma once

#include <QString>

class QWidget;

// What a file dialog asks for. Filter in Qt's form, e.g. "Grab file (*.grab)"; the default suffix
// (without the dot) is added to a name typed without one.
struct TFileDialogRequest {
    QString Title;
    QString Folder;
    QString Filter;
    QString DefaultSuffix;
};

// Every message box, question and file dialog of the windows goes through one replaceable object,
// so tests answer them through the same road a person does, without a person.
class TPrompts {
public:
    virtual ~TPrompts();
    // Modal boxes centred on the screen, title "Tvlistor", the text shown as plain text.
    virtual void ShowInfo(const QString& text);
    virtual void ShowError(const QString& text);
    // True only for Yes; No (the default button) or closing the box gives false.
    virtual bool AskYesNo(const QString& text);
    // The chosen file, or an empty text when the user cancelled. Saving never asks about
    // overwriting here: the callers ask their own question.
    virtual QString OpenFileName(QWidget* parent, const TFileDialogRequest& request);
    virtual QString SaveFileName(QWidget* parent, const TFileDialogRequest& request);
};

// The prompts in force: the real dialogs unless a test installed its own.
TPrompts& Prompts();
// Installs prompts (not owned; null restores the real dialogs) and returns the previous ones.
TPrompts* SetPrompts(TPrompts* prompts);

void ShowInfo(const QString& text);
void ShowError(const QString& text);
bool AskYesNo(const QString& text);
