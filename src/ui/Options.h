#pragma once

#include "base/Connection.h"
#include "ui/RequestRunner.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct THttpOptions;

// The connection settings. OK stays disabled until "Test Connection" succeeded with the texts as
// they stand; any edit disables it again. Only OK changes the connection, and only in memory. The
// test runs off the dialog's thread: an edit, a new test or closing the dialog abandons it.
class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    // Edits connection: shows it, and takes the texts on OK. The test asks as http says; http
    // outlives the dialog.
    TfrmOptions(TConnection& connection, const THttpOptions& http, QWidget* parent = nullptr);

    // Shows the dialog modally, saying above the fields why it opened when there is a reason; true
    // when it was closed with OK.
    static bool Execute(QWidget* parent, TConnection& connection, const THttpOptions& http, const QString& reason = {});

    // Why the dialog opened; hidden without a reason.
    QLabel* lblReason;

    QGroupBox* gbDMSCredentials;
    QLabel* lblUserName;
    QLineEdit* edtUserName;
    QLabel* lblPassword;
    QLineEdit* edtPassword;
    QLabel* lblIP_Machine;
    QLineEdit* edtIP;
    QLabel* lblPort;
    QLineEdit* edtPort;
    QLabel* lblTestConnection;
    QPushButton* btnTestConnection;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void AnyChange();
    void btnTestConnectionClick();
    void btnOKClick();
    TConnection Edited() const;
    void TestFailed(const std::exception& error);

    TConnection& FConnection;
    const THttpOptions& FHttp;
    TRequestRunner FTestRunner;
};
