/*
 * Shows message boxes and file dialogs with QMessageBox and QFileDialog, and provides the switch
 * that lets a test answer them instead. The free functions and every caller of Prompts() go
 * through `current`, which starts at a static real instance. SetPrompts swaps the pointer and
 * returns the previous one, so a test can put it back when done.
 */
#include "ui/Prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// The fallback that `current` returns to; it lives for the whole program.
TPrompts realPrompts;
TPrompts* current = &realPrompts;

QMessageBox::StandardButton ShowBox(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    // The application name serves as the title of every box.
    QMessageBox box(icon, QApplication::applicationName(), text, buttons);
    // Texts quote server replies and file names: shown as written, never as markup.
    box.setTextFormat(Qt::PlainText);
    // NoButton leaves Qt's own choice of default button in place.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // exec returns the clicked button's StandardButton value as an int.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString RunFileDialog(QWidget* parent, const TFileDialogRequest& request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, request.Title, request.Folder, request.Filter);
    dialog.setAcceptMode(mode);
    // Opening accepts only an existing file, while saving accepts any name, including a new one.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // An empty DefaultSuffix adds nothing to a typed name.
    dialog.setDefaultSuffix(request.DefaultSuffix);
    // A cancel and an empty selection both give an empty text, which callers read as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // In either file mode only one file can be picked, so the first is the chosen one.
    return dialog.selectedFiles().constFirst();
}

} // namespace

TPrompts::~TPrompts() = default;

void TPrompts::ShowInfo(const QString& text) { ShowBox(QMessageBox::Information, text, QMessageBox::Ok); }

void TPrompts::ShowError(const QString& text) { ShowBox(QMessageBox::Critical, text, QMessageBox::Ok); }

bool TPrompts::AskYesNo(const QString& text)
{
    // Every question asks whether to throw something away (ticks, a file), so Enter keeps it.
    return ShowBox(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

QString TPrompts::OpenFileName(QWidget* parent, const TFileDialogRequest& request)
{
    return RunFileDialog(parent, request, QFileDialog::AcceptOpen);
}

QString TPrompts::SaveFileName(QWidget* parent, const TFileDialogRequest& request)
{
    return RunFileDialog(parent, request, QFileDialog::AcceptSave);
}

TPrompts& Prompts() { return *current; }

TPrompts* SetPrompts(TPrompts* prompts)
{
    TPrompts* previous = current;
    // Null maps back to the real instance, so `current` is never null and Prompts() can always
    // dereference it.
    current = prompts ? prompts : &realPrompts;
    return previous;
}

// Each call uses the prompts installed at that moment, not the ones in force when a window was
// built.
void ShowInfo(const QString& text) { Prompts().ShowInfo(text); }
void ShowError(const QString& text) { Prompts().ShowError(text); }
bool AskYesNo(const QString& text) { return Prompts().AskYesNo(text); }
