#pragma once

#include <QString>

class QWidget;

// Every message box, question and file dialog of the windows goes through one replaceable object,
// so tests answer them through the same road a person does, without a person.
class TPrompts {
public:
    virtual ~TPrompts();
    // Modal boxes centred on the screen, title "Tvlistor".
    virtual void ShowInfo(const QString& text);
    virtual void ShowError(const QString& text);
    // True only for Yes; No or closing the box gives false.
    virtual bool AskYesNo(const QString& text);
    // The chosen file, or an empty text when the user cancelled.
    virtual QString OpenFileName(QWidget* parent, const QString& folder, const QString& filter);
    virtual QString SaveFileName(QWidget* parent, const QString& fileName, const QString& filter);
};

// The prompts in force: the real dialogs unless a test installed its own.
TPrompts& Prompts();
// Installs prompts (not owned; null restores the real dialogs) and returns the previous ones.
TPrompts* SetPrompts(TPrompts* prompts);

void ShowInfo(const QString& text);
void ShowError(const QString& text);
bool AskYesNo(const QString& text);
