// The application's error box: its text, the innermost message, the connection hint and plain text.

#include "base/Exceptions.h"
#include "server/ConnectionHint.h"
#include "server/HttpGet.h"
#include "ui/ErrorBox.h"

#include "ui/UiTestSupport.h"

#include <QMessageBox>
#include <QPushButton>

#include <stdexcept>

namespace {

TEST(ErrorBoxTextTest, AddsAFullStopUnlessTheMessageEndsInOneOrAQuestionMarkOrSomethingSortingBefore)
{
    const std::pair<const char*, const char*> cases[] = {
        {"x", "x."},
        {"x.", "x."},
        {"Error!", "Error!"},
        {"Is it on?", "Is it on?"},
        {"(in brackets)", "(in brackets)"},
        {"ends in a blank ", "ends in a blank "},
        {"GetLastError = 7", "GetLastError = 7."},
        {"colon:", "colon:."},
        {"", ""},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(ErrorBoxText(QString::fromUtf8(message)), QString::fromUtf8(shown)) << message;
}

// A file that exists, standing for the run's settings file: the hint names it. Before the settings
// file exists the hint sends the user to the dialog instead (OptionsTest, WindowStartupTest).
const QString settingsFile = QStringLiteral(TVLISTOR_TEST_DATA_DIR "/ui/data/ten-channels/version.xml");

TEST(ErrorBoxTest, ACommandsErrorShowsTheInnermostMessage)
{
    TScriptedPrompts prompts;
    RunCommand(settingsFile, [] {
        try {
            throw EConvertError(QStringLiteral("inner"));
        } catch (...) {
            std::throw_with_nested(std::runtime_error("outer"));
        }
    });
    const TGetFailure notFound{.Step = TGetStep::Status, .CurlCode = 0, .HttpStatus = 404,
                               .Address = QStringLiteral("http://127.0.0.1:8089/")};
    RunCommand(settingsFile, [&notFound] { throw EGetError(notFound, QStringLiteral("Get Error: 404 failed. GetLastError = 0")); });
    RunCommand(settingsFile, [] {});
    EXPECT_EQ(prompts.Errors, (QStringList{QStringLiteral("inner."), QStringLiteral("Get Error: 404 failed. GetLastError = 0.\n")
                                                                         + ConnectionHint(notFound, settingsFile)}));
}

// The hint itself is ConnectionHint's (tested there); here: which errors get it, and where.
TEST(ErrorBoxTest, AConnectionErrorGetsThePlainSentenceOnASecondLine)
{
    const TGetFailure refused{.Step = TGetStep::Status, .CurlCode = 0, .HttpStatus = 401,
                              .Address = QStringLiteral("http://192.0.2.1:8089/")};
    const EGetError getError(refused, QStringLiteral("Get Error: 401 failed. GetLastError = 0"));
    const QString hint = ConnectionHint(refused, settingsFile);
    const QString nested = [&getError] {
        try {
            try {
                throw getError;
            } catch (...) {
                std::throw_with_nested(std::runtime_error("outer"));
            }
        } catch (const std::exception& e) {
            return CommandErrorText(e, settingsFile);
        }
    }();
    const struct {
        QString shown;
        QStringList lines;
    } cases[] = {
        {CommandErrorText(getError, settingsFile), {QStringLiteral("Get Error: 401 failed. GetLastError = 0."), hint}},
        {nested, {QStringLiteral("Get Error: 401 failed. GetLastError = 0."), hint}},
        // The same words outside a request error get no hint.
        {CommandErrorText(Exception(QStringLiteral("Get Error: 401 failed. GetLastError = 0")), settingsFile),
         {QStringLiteral("Get Error: 401 failed. GetLastError = 0.")}},
        {CommandErrorText(EConvertError(QStringLiteral("''abc'' is not a valid integer value")), settingsFile),
         {QStringLiteral("''abc'' is not a valid integer value.")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shown.split(u'\n'), c.lines);
    EXPECT_TRUE(hint.contains(QStringLiteral("192.0.2.1:8089")));
    EXPECT_TRUE(hint.contains(settingsFile)) << "the hint names the run's settings file";
}

// A reply quoted in an error (or a question naming a file) is shown as written, never as markup
// that could load a picture or hide the real message.
TEST(ErrorBoxTest, BoxesShowTheirTextAsPlainText)
{
    const QString hostile = QStringLiteral("XML Error: <!<img src=/usr/share/pixmaps/x.png><font size=7>RE-ENTER PASSWORD");
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    WhenModal<QMessageBox>([&](QMessageBox& box) {
        format = box.textFormat();
        shown = box.text();
        box.button(QMessageBox::Ok)->click();
    });
    Prompts().ShowError(hostile);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, hostile);
}

} // namespace
