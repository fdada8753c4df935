/*
 * Builds the connection dialog in code and runs its test-then-confirm cycle. Execute sets up a
 * dialog on the stack and runs it modally. Each program-made show reloads the fields from the
 * connection and disables OK, and every edit abandons a running test and disables OK again. Test
 * Connection checks the edited texts through FTestRunner; success shows the answer, enables OK and
 * makes it the default, and failure shows an error box. OK alone copies the texts back into the
 * connection.
 */
#include "ui/Options.h"

#include "server/VersionProbe.h"
#include "ui/ErrorBox.h"
#include "ui/Prompts.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The buddy lets the label's & shortcut move focus to this edit.
QLineEdit* Edit(const char* name, QLabel* label)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    edit->setMinimumWidth(121);
    label->setBuddy(edit);
    return edit;
}

QLabel* Label(const char* name, const QString& caption)
{
    auto* label = new QLabel(caption);
    label->setObjectName(QLatin1String(name));
    return label;
}

// Auto-default is off so a focused button never becomes the Enter target; only a successful test
// makes OK the default.
QPushButton* Button(const char* name, const QString& caption, int width)
{
    auto* button = new QPushButton(caption);
    button->setObjectName(QLatin1String(name));
    button->setMinimumWidth(width);
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Widgets are made without parents and are taken over by the layouts they are added to.
TfrmOptions::TfrmOptions(TConnection& connection, const THttpOptions& http, QWidget* parent)
    : QDialog(parent), FConnection(connection), FHttp(http)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(tr("Options"));

    gbDMSCredentials = new QGroupBox(tr("DVBViewer Media Server Credentials"));
    gbDMSCredentials->setObjectName(QStringLiteral("gbDMSCredentials"));
    lblUserName = Label("lblUserName", tr("&User Name:"));
    edtUserName = Edit("edtUserName", lblUserName);
    lblPassword = Label("lblPassword", tr("&Password:"));
    edtPassword = Edit("edtPassword", lblPassword);
    // Shown masked: the settings hold the password of the server's web interface.
    edtPassword->setEchoMode(QLineEdit::Password);
    lblIP_Machine = Label("lblIP_Machine", tr("&IP/Machine:"));
    edtIP = Edit("edtIP", lblIP_Machine);
    lblPort = Label("lblPort", tr("Po&rt (Required!):"));
    edtPort = Edit("edtPort", lblPort);

    // Row 0 holds labels and row 1 their edits, row 2 is an empty 20-pixel gap, and rows 3 and 4
    // repeat the pattern for IP and port.
    auto* grid = new QGridLayout(gbDMSCredentials);
    grid->setContentsMargins(18, 12, 18, 16);
    grid->setHorizontalSpacing(89);
    grid->setVerticalSpacing(4);
    grid->addWidget(lblUserName, 0, 0);
    grid->addWidget(edtUserName, 1, 0);
    grid->addWidget(lblPassword, 0, 1);
    grid->addWidget(edtPassword, 1, 1);
    grid->setRowMinimumHeight(2, 20);
    grid->addWidget(lblIP_Machine, 3, 0);
    grid->addWidget(edtIP, 4, 0);
    grid->addWidget(lblPort, 3, 1);
    grid->addWidget(edtPort, 4, 1);

    lblTestConnection = Label("lblTestConnection", tr("Test Connection to enable OK button"));
    btnTestConnection = Button("btnTestConnection", tr("&Test Connection"), 137);
    btnOK = Button("btnOK", tr("&OK"), 75);
    btnCancel = Button("btnCancel", tr("&Cancel"), 75);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnTestConnection);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addSpacing(20);
    buttons->addWidget(btnCancel);

    // Empty and hidden here; Execute fills it and shows it only for a non-empty reason.
    lblReason = Label("lblReason", QString());
    lblReason->setTextFormat(Qt::PlainText);
    lblReason->setWordWrap(true);
    lblReason->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 16, 8, 16);
    layout->addWidget(lblReason);
    layout->addWidget(gbDMSCredentials);
    layout->addSpacing(8);
    layout->addWidget(lblTestConnection);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    // A dialog of fixed size.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(edtUserName, edtPassword);
    setTabOrder(edtPassword, edtIP);
    setTabOrder(edtIP, edtPort);
    setTabOrder(edtPort, btnTestConnection);
    setTabOrder(btnTestConnection, btnOK);
    setTabOrder(btnOK, btnCancel);

    // The setText calls in FormShow also arrive here, which matches FormShow's own disabling of
    // OK.
    for (QLineEdit* edit : {edtUserName, edtPassword, edtIP, edtPort})
        connect(edit, &QLineEdit::textChanged, this, &TfrmOptions::AnyChange);
    connect(btnTestConnection, &QPushButton::clicked, this, &TfrmOptions::btnTestConnectionClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmOptions::btnOKClick);
    // Cancel leaves the connection untouched.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The dialog lives only for this call. With reason "Server not reachable" the label shows that
// text; with an empty reason it stays hidden.
bool TfrmOptions::Execute(QWidget* parent, TConnection& connection, const THttpOptions& http, const QString& reason)
{
    TfrmOptions dialog(connection, http, parent);
    dialog.lblReason->setText(reason);
    dialog.lblReason->setVisible(!reason.isEmpty());
    return dialog.exec() == QDialog::Accepted;
}

void TfrmOptions::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimized window,
    // and must not overwrite texts being edited.
    if (!event->spontaneous())
        FormShow();
}

// Fills the edits from the connection as it stands, so a reopened dialog drops texts left
// unconfirmed.
void TfrmOptions::FormShow()
{
    edtUserName->setText(FConnection.UserName);
    edtPassword->setText(FConnection.Password);
    edtIP->setText(FConnection.IP);
    edtPort->setText(FConnection.Port);
    btnOK->setEnabled(false);
    edtUserName->setFocus();
}

void TfrmOptions::AnyChange()
{
    // A test still running speaks for texts that are no longer there.
    FTestRunner.Abandon();
    btnOK->setEnabled(false);
    // Enter no longer confirms texts that were never tested.
    btnOK->setDefault(false);
}

void TfrmOptions::btnTestConnectionClick()
{
    FTestRunner.Run(
        [this, baseUrl = Edited().BaseURL()](const TRequestRunner::TRequest& request) {
            const QString answer = TestConnection(baseUrl, FHttp, request.StopFlag());
            // The answer is handed back through Deliver, and only then are the info box shown and
            // OK enabled.
            request.Deliver([this, answer] {
                ShowInfo(answer);
                btnOK->setEnabled(true);
                // Enter now confirms what was tested.
                btnOK->setDefault(true);
            });
        },
        [this](const std::exception& error) { TestFailed(error); });
}

void TfrmOptions::btnOKClick()
{
    // Changes only the in-memory connection; writing it anywhere else is left to the caller.
    FConnection = Edited();
    accept();
}

void TfrmOptions::TestFailed(const std::exception& error)
{
    // The fields to correct are in front of the user, not in the settings file.
    Prompts().ShowError(ErrorBoxText(InnermostMessage(error))
                        + u'\n' + tr("Check User Name, Password, IP/Machine and Port above, then press Test Connection again."));
}

// Built from the edit texts as typed, with no trimming or checks.
TConnection TfrmOptions::Edited() const
{
    // The dialog has no field for the server's zone: it stays as the settings file set it.
    return {.UserName = edtUserName->text(), .Password = edtPassword->text(), .IP = edtIP->text(), .Port = edtPort->text(),
            .ServerTimeZone = FConnection.ServerTimeZone};
}
