#pragma once

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;

// "About": the program's name, icon and version, a link to its user guide (helpFile), the settings
// file in use (settingsFile) and the libraries it is built with. Enter closes it with OK, Esc with
// Cancel.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    TAboutBox(const QString& settingsFile, const QString& helpFile, QWidget* parent = nullptr);

    QFrame* Panel1;
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* lblMakerCaption;
    QLabel* llMakerSite;
    QLabel* lblSettingsCaption;
    QLabel* lblSettingsFile;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* llLibrarySite;
    QLabel* Label4;
    QLabel* llCurlSite;
    QPushButton* OKButton;
};
