// The options dialog: OK only after a successful test of the texts as they stand.

#include "ui/Options.h"

#include "server/HttpGet.h"
#include "ui/UiTestSupport.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The next widget of the focus chain that Tab stops at, enabled or not.
QWidget* NextTabStop(QWidget* widget)
{
    // Follows nextInFocusChain until the ring comes back to the start widget, and returns the
    // first widget whose focus policy includes Qt::TabFocus. It returns nullptr if no other widget
    // in the ring takes Tab focus.
    for (QWidget* next = widget->nextInFocusChain(); next != widget; next = next->nextInFocusChain())
        if (next->focusPolicy() & Qt::TabFocus)
            return next;
    return nullptr;
}

// Members are built in declaration order, and that order matters: FConnection is copied from
// FServer's connection, and FOptions is then built on FConnection and FHttp. FPrompts records each
// info and error that the dialog shows.
class OptionsTest : public ::testing::Test {
protected:
    // Presses "Test Connection" and waits for what the test shows.
    void TestConnection()
    {
        // Counts the prompts before the click, so the wait ends on the first new info or error and
        // not on one left from an earlier call.
        const qsizetype shown = FPrompts.Infos.size() + FPrompts.Errors.size();
        FOptions.btnTestConnection->click();
        // qWaitFor keeps processing events while it polls, for up to 60000 ms, so a dialog that
        // shows nothing fails the test instead of hanging it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return FPrompts.Infos.size() + FPrompts.Errors.size() > shown; }, 60000));
    }

    void EditPort(const QString& port)
    {
        // Selecting everything first makes the typed digits replace the port instead of being
        // added to it.
        FOptions.edtPort->selectAll();
        QTest::keyClicks(FOptions.edtPort, port);
    }

    TSimServer FServer;
    TConnection FConnection = FServer.Connection();
    TScriptedPrompts FPrompts;
    const THttpOptions FHttp;
    TfrmOptions FOptions{FConnection, FHttp};
};

TEST_F(OptionsTest, OpensWithTheSettingsAndOkDisabled)
{
    // Set after the fixture has already built the dialog, so the test expects the dialog to read
    // the connection when it is shown.
    FConnection.UserName = QStringLiteral("tv");
    FConnection.Password = QStringLiteral("secret");
    FOptions.show();
    EXPECT_EQ(FOptions.windowTitle(), QStringLiteral("Options"));
    EXPECT_EQ(FOptions.edtUserName->text(), QStringLiteral("tv"));
    EXPECT_EQ(FOptions.edtPassword->text(), QStringLiteral("secret"));
    EXPECT_EQ(FOptions.edtPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(FOptions.edtIP->text(), QStringLiteral("127.0.0.1"));
    // The expected port is the fixture server's, because FConnection was copied from it.
    EXPECT_EQ(FOptions.edtPort->text(), QString::number(FServer.Port()));
    // Even settings known to work need a test first.
    EXPECT_FALSE(FOptions.btnOK->isEnabled());
}

TEST_F(OptionsTest, ASuccessfulTestEnablesOkUntilTheNextEdit)
{
    FOptions.show();
    TestConnection();
    EXPECT_EQ(FPrompts.Infos, QStringList{QStringLiteral("Succes!\r\nDVBViewer Media Server 2.1.6.0")});
    EXPECT_TRUE(FOptions.btnOK->isEnabled());
    // Enter now confirms.
    EXPECT_TRUE(FOptions.btnOK->isDefault());
    // A single typed character counts as an edit of the texts.
    QTest::keyClicks(FOptions.edtIP, QStringLiteral("1"));
    EXPECT_FALSE(FOptions.btnOK->isEnabled());
    EXPECT_FALSE(FOptions.btnOK->isDefault());
    // Dropping the success raises no error prompt.
    EXPECT_TRUE(FPrompts.Errors.isEmpty());
    // Opened from the menu it gives no reason.
    EXPECT_FALSE(FOptions.lblReason->isVisible());
}

TEST_F(OptionsTest, TheTestUsesTheEditBoxesAndOnlyOkKeepsThem)
{
    // A second server on its own port, so the request lines show which texts the test used.
    const TSimServer other;
    FOptions.show();
    EditPort(QString::number(other.Port()));
    TestConnection();
    // The version request reached the port typed in the box, not the stored one.
    EXPECT_EQ(other.RequestLines(), QStringList{QStringLiteral("GET /api/version.html HTTP/1.1")});
    EXPECT_TRUE(FServer.RequestLines().isEmpty());
    // Testing alone leaves the connection the dialog was given unchanged.
    EXPECT_EQ(FConnection, FServer.Connection());

    ASSERT_TRUE(FOptions.btnOK->isEnabled());
    FOptions.btnOK->click();
    EXPECT_EQ(FOptions.result(), QDialog::Accepted);
    // Only OK copies the edited texts into the connection, which now equals the second server's
    // connection.
    EXPECT_EQ(FConnection, other.Connection());
}

// A test still out when the texts change speaks for texts that are gone: only the next one counts.
TEST_F(OptionsTest, AnEditDropsTheTestStillOut)
{
    // This server delays its version reply by 60000 ms, so the first test is still outstanding
    // when the port is edited.
    const TSimServer slow({QStringLiteral("--fault"), QStringLiteral("api/version.html=delay:60000")});
    FOptions.show();
    EditPort(QString::number(slow.Port()));
    FOptions.btnTestConnection->click();
    // Waiting until the request has arrived makes sure the edit comes while that test is still
    // outstanding.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !slow.RequestLines().isEmpty(); }, 60000));
    EditPort(QString::number(FServer.Port()));
    TestConnection();
    // Exactly one info is recorded, and it comes from the test made after the edit.
    EXPECT_EQ(FPrompts.Infos, QStringList{QStringLiteral("Succes!\r\nDVBViewer Media Server 2.1.6.0")});
    EXPECT_TRUE(FPrompts.Errors.isEmpty());
    EXPECT_TRUE(FOptions.btnOK->isEnabled());
}

TEST_F(OptionsTest, AFailedTestShowsItsErrorAndChangesNothing)
{
    // This server answers the version request with status 404.
    const TSimServer failing({QStringLiteral("--fault"), QStringLiteral("api/version.html=status:404")});
    const TConnection stored = FConnection;
    FOptions.show();
    EditPort(QString::number(failing.Port()));
    TestConnection();
    ASSERT_EQ(FPrompts.Errors.size(), 1);
    // The fields to correct are the dialog's.
    EXPECT_EQ(FPrompts.Errors[0], "Get Error: 404 failed. GetLastError = 0.\nCheck User Name, Password, IP/Machine and Port "
                                  "above, then press Test Connection again.");
    EXPECT_TRUE(FPrompts.Infos.isEmpty());
    EXPECT_FALSE(FOptions.btnOK->isEnabled());
    // The failed port stays in the box so it can be corrected.
    EXPECT_EQ(FOptions.edtPort->text(), QString::number(failing.Port()));

    FOptions.btnCancel->click();
    EXPECT_EQ(FOptions.result(), QDialog::Rejected);
    // Cancel after a failure leaves the connection as it was before the dialog opened.
    EXPECT_EQ(FConnection, stored);
}

TEST_F(OptionsTest, LabelsLeadToTheirBoxesAndTabGoesInReadingOrder)
{
    EXPECT_EQ(FOptions.gbDMSCredentials->title(), QStringLiteral("DVBViewer Media Server Credentials"));
    EXPECT_EQ(FOptions.lblUserName->buddy(), FOptions.edtUserName);
    EXPECT_EQ(FOptions.lblPassword->buddy(), FOptions.edtPassword);
    EXPECT_EQ(FOptions.lblIP_Machine->buddy(), FOptions.edtIP);
    EXPECT_EQ(FOptions.lblPort->buddy(), FOptions.edtPort);
    // The & makes r the mnemonic, which moves focus to the label's buddy, edtPort.
    EXPECT_EQ(FOptions.lblPort->text(), QStringLiteral("Po&rt (Required!):"));
    EXPECT_EQ(FOptions.lblTestConnection->text(), QStringLiteral("Test Connection to enable OK button"));
    const QList<QWidget*> order{FOptions.edtUserName, FOptions.edtPassword, FOptions.edtIP, FOptions.edtPort,
                                FOptions.btnTestConnection, FOptions.btnOK, FOptions.btnCancel};
    // Checks each neighbouring pair in turn; the streamed i names the first pair that is out of
    // order.
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        EXPECT_EQ(NextTabStop(order[i]), order[i + 1]) << i;
}

} // namespace
