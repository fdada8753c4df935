#pragma once

#include "ui/Prompts.h"

#include "support/SimServer.h"

#include <QApplication>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

// Answers the windows' questions and file dialogs from a script and records what they showed.
// Installed for its lifetime; a question or dialog the script has no answer for fails the test.
class TScriptedPrompts : public TPrompts {
public:
    TScriptedPrompts() : FPrevious(SetPrompts(this)) {}
    ~TScriptedPrompts() override { SetPrompts(FPrevious); }
    TScriptedPrompts(const TScriptedPrompts&) = delete;
    TScriptedPrompts& operator=(const TScriptedPrompts&) = delete;

    // Answers to the questions and file dialogs to come, in order; an empty file name cancels.
    QList<bool> Answers;
    QStringList FileNames;

    // What was shown or asked, in order.
    QStringList Infos;
    QStringList Errors;
    QStringList Questions;
    QList<TFileDialogRequest> Dialogs;

    void ShowInfo(const QString& text) override { Infos.append(text); }
    void ShowError(const QString& text) override { Errors.append(text); }
    bool AskYesNo(const QString& text) override
    {
        Questions.append(text);
        if (Answers.isEmpty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return false;
        }
        return Answers.takeFirst();
    }
    QString OpenFileName(QWidget*, const TFileDialogRequest& request) override { return FileDialog(request); }
    QString SaveFileName(QWidget*, const TFileDialogRequest& request) override { return FileDialog(request); }

private:
    QString FileDialog(const TFileDialogRequest& request)
    {
        Dialogs.append(request);
        if (FileNames.isEmpty()) {
            ADD_FAILURE() << "unexpected file dialog: " << request.Title.toStdString();
            return {};
        }
        return FileNames.takeFirst();
    }

    TPrompts* FPrevious;
};

// The folder of the stand-in server's reply files for a small tree: roots "Sat" (categories
// "News" with channels 1 to 4, "Sports" with 5 to 7) and "Cable" ("Mixed": 8 to 10). Channels 1 to
// 8 are one of each kind (radio, encrypted, favourite), 9 is named "Nine = TV\n" and 10 has the
// EPG id of 1.
inline QString TenChannelsFolder() { return QStringLiteral(TVLISTOR_TEST_DATA_DIR "/ui/data/ten-channels"); }

// Runs an action once the event loop finds something ready, for instance while a dialog that its
// caller runs with exec() is up.
inline void WhenReady(std::function<bool()> ready, std::function<void()> action)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ready = std::move(ready), action = std::move(action)] {
        if (!ready())
            return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

// Runs an action on the modal window of type T as soon as one is up.
template <typename T>
void WhenModal(std::function<void(T&)> action)
{
    WhenReady([] { return qobject_cast<T*>(QApplication::activeModalWidget()) != nullptr; },
              [action = std::move(action)] { action(*qobject_cast<T*>(QApplication::activeModalWidget())); });
}
